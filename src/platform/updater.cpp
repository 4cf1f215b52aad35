#include "platform/updater.h"

#include "lib/text.h"
#include "platform/minisign.h"
#include "platform/update_install.h"
#include "platform/update_manifest.h"
#include "platform/update_transfer.h"

namespace velko::platform {

namespace {

constexpr std::uint64_t max_manifest_bytes = 1024 * 1024;
// Far above any installer this product ships; a reply that keeps growing is cut off here.
constexpr std::uint64_t max_package_bytes = 1024ull * 1024 * 1024;
constexpr long manifest_timeout_seconds = 30;

class CurlUpdater : public Updater {
public:
    explicit CurlUpdater(UpdaterSettings settings) : m_settings(std::move(settings)) {}

    Result<std::optional<FoundUpdate>> check() override {
        TransferRequest request;
        request.url = m_settings.endpoint;
        request.accept = "application/json";
        request.max_bytes = max_manifest_bytes;
        request.total_timeout_seconds = manifest_timeout_seconds;
        auto reply = fetch_for_update(request);
        if (!reply) return reply.failure();
        if (reply->status < 200 || reply->status > 299)
            return fail(format("Manifest request failed with status: {}", reply->status));
        std::string_view text(reinterpret_cast<const char*>(reply->body.data()), reply->body.size());
        return read_manifest(text, m_settings.current_version, m_settings.target);
    }

    Result<std::vector<std::uint8_t>> download(const FoundUpdate& update, const ChunkCallback& on_chunk) override {
        TransferRequest request;
        request.url = update.url;
        request.accept = "application/octet-stream";
        request.max_bytes = max_package_bytes;
        request.on_chunk = on_chunk;
        auto reply = fetch_for_update(request);
        if (!reply) return reply.failure();
        if (reply->status < 200 || reply->status > 299)
            return fail(format("Download request failed with status: {}", reply->status));
        if (auto verified = verify_minisign(reply->body, update.signature, m_settings.public_key); !verified)
            return verified.failure();
        return std::move(reply->body);
    }

    Result<void> install(const FoundUpdate&, std::span<const std::uint8_t> bytes,
                         const std::function<void()>& before_start) override {
        return start_package_installer(bytes, m_settings.app_args, before_start);
    }

private:
    UpdaterSettings m_settings;
};

Result<std::unique_ptr<Updater>> build_curl_updater(const UpdaterSettings& settings) {
    if (!is_allowed_update_url(settings.endpoint))
        return fail(format("the update endpoint `{}` is not an https URL", settings.endpoint));
    if (settings.public_key.empty()) return fail("no public key is configured for updates");
    if (auto version = parse_semantic_version(settings.current_version); !version) return version.failure();
    return std::unique_ptr<Updater>(std::make_unique<CurlUpdater>(settings));
}

}  // namespace

UpdaterService default_updater_service() { return UpdaterService{build_curl_updater}; }

}  // namespace velko::platform
