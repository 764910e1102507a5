#pragma once
// The deployment's own sponsor addresses, in one place: the contact e-mail and site used while the remote
// constants give none, the two outside utility pages, and where the "Nota 79" document lives. The
// document's download address carries its access token, so the program never holds it: the deployment
// fills the World setting with it. Constants only.
namespace tandivo {

struct SponsorDeployment {
    static constexpr const char* kContactEmail = "contatti@tandivo.example";
    static constexpr const char* kContactWebsite = "https://www.tandivo.example";
    static constexpr const char* kDas28Url = "http://calcoli.tandivo.example/das28/DAScalculators/dasculators.html";
    static constexpr const char* kToolsSiteTitle = "Strumenti clinici";
    static constexpr const char* kToolsSiteUrl = "http://strumenti.tandivo.example";
    // The World setting holding the document's download address.
    static constexpr const char* kNota79UrlSetting = "sponsor.nota79_url";
    // Where the deployment keeps the document in the file storage.
    static constexpr const char* kNota79StoragePath = "utils/Nota_79.pdf";
};

}  // namespace tandivo
