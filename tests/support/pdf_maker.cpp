/*
 * Builds a whole PDF in memory as one string. Object bodies are collected first, then written out
 * in order while the byte offset of each is noted, and those offsets become the cross-reference
 * table a reader uses to jump to any object. Nothing may be inserted into the text once offsets
 * are taken, or they would point to the wrong bytes.
 */
#include "tests/support/pdf_maker.h"

#include "tests/support/number_text.h"

namespace tandivo::test {

std::string makePdf(const std::vector<std::string>& pageContents, double width, double height) {
    // Objects: 1 catalog, 2 page tree, then a page and its content stream for each page.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (size_t i = 0; i < pageContents.size(); ++i) {
        // Object numbers are the vector index plus one: page 0 is object 3 with content 4, page 1
        // is object 5 with content 6.
        const size_t page = 3 + 2 * i;
        kids += (kids.empty() ? "" : " ") + std::to_string(page) + " 0 R";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + numberText(width) + " " +
                          numberText(height) + "] /Contents " + std::to_string(page + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(pageContents[i].size()) + " >>\nstream\n" + pageContents[i] + "endstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageContents.size()) + " >>";

    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        // An entry must be exactly 20 bytes, line end included; the 21st holds the terminating
        // null.
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return pdf;
}

}  // namespace tandivo::test
