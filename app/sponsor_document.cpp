/*
 * Copies the bundled PDF into the World's storage and hands its download address on through a
 * World setting. The steps depend on each other in that order, and the first failure ends the run
 * with its own message.
 */
#include "app/sponsor_document.h"

#include "platform/cloud/storage/server.h"
#include "platform/foundation/files.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/world.h"
#include "posts_ui/SponsorDeployment.h"

namespace tandivo::app {

std::string publishSponsorDocument(platform::World& world) {
    const auto bytes = platform::readFile(platform::StringTables::resourcesFolder() / "Nota_79.pdf");
    if (!bytes) return "sponsor document not published: the bundle has no Nota_79.pdf";
    auto& storage = world.shared<platform::cloud::StorageServer>();
    const auto stored = storage.storeFile(SponsorDeployment::kNota79StoragePath, *bytes, "application/pdf");
    if (!stored.ok()) return "sponsor document not stored: " + stored.error->text();
    const auto address = storage.fileAddress(SponsorDeployment::kNota79StoragePath);
    if (!address.ok()) return "sponsor document has no address: " + address.error->text();
    // Written last, once the file is stored and has an address, so an early return leaves the
    // setting untouched.
    world.setSetting(SponsorDeployment::kNota79UrlSetting, *address.value);
    // The address carries the file's token: only the path goes to the output.
    return std::string("sponsor document at ") + SponsorDeployment::kNota79StoragePath;
}

}  // namespace tandivo::app
