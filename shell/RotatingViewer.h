#pragma once
// The mark of a viewer the application lets turn to landscape while it is presented (the video player and
// the image viewer; the document screen of the PDF reader is recognised as it is). A screen class derives
// from it besides its controller class; it adds nothing else.
namespace tandivo {

class RotatingViewer {
public:
    virtual ~RotatingViewer() = default;
};

}  // namespace tandivo
