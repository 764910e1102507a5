#pragma once
// The application-wide alert of a call that could not reach the cloud: the error title over the
// connection text, from the string tables. Main queue only.

namespace tandivo {

void showConnectionAlert();

}  // namespace tandivo
