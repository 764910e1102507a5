#pragma once
// PDF files made by tests: one page per content stream (PDF drawing operators), every page the same size,
// with a correct cross-reference table so readers need no repair.
#include <string>
#include <vector>

namespace tandivo::test {

std::string makePdf(const std::vector<std::string>& pageContents, double width = 200, double height = 300);

}  // namespace tandivo::test
