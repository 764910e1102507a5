#pragma once
// What the document picker tells its delegate once it has closed. Held weakly; main queue.
#include <vector>

#include "platform/ui/picked_document.h"

namespace platform::ui {

class DocumentPickerViewController;

class DocumentPickerDelegate {
public:
    virtual ~DocumentPickerDelegate() = default;
    virtual void didPickDocuments(DocumentPickerViewController&, const std::vector<PickedDocument>&) {}
    virtual void wasCancelled(DocumentPickerViewController&) {}
};

}  // namespace platform::ui
