#pragma once
// The texts the application's screens show that come neither from the string tables nor from the cloud:
// those fixed in code (the profile's e-mail and log-out rows, the specializations' names, byte counts in
// every unit) and the deployment's own sponsor addresses and utilities. Data to the walk's check of the
// words on its screens; call on a phone's main queue (byte counts follow its language).
#include <string>
#include <vector>

namespace tandivo::app {

std::vector<std::string> walkFixedTexts();

}  // namespace tandivo::app
