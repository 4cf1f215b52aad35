#include "platform/protect.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <sodium.h>
#include <sys/stat.h>

#include "lib/text.h"
#include "platform/files.h"
#include "platform/posix/file_descriptor.h"
#include "platform/system.h"

namespace velko::platform {

using posix::FileDescriptor;
using posix::system_message;
using posix::write_all;

namespace {

// Sealed bytes start with this header, so plain text (a JSON object starts with "{") never passes for them.
constexpr std::string_view k_magic{"VKPROT\x00\x01", 8};
constexpr std::size_t k_key_size = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t k_nonce_size = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t k_tag_size = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr const char* k_app_folder = "com.velkoplay.live";
constexpr const char* k_key_file = "user-protect.key";

using Key = std::array<unsigned char, k_key_size>;

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
    Key bytes{};
    ~KeyHolder() { sodium_memzero(bytes.data(), bytes.size()); }
};

bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

Result<std::filesystem::path> key_folder() {
    auto root = user_config_root();
    if (!root) return fail("no per-user configuration folder for the protection key");
    std::filesystem::path folder = std::filesystem::path(*root) / k_app_folder;
    std::error_code error;
    std::filesystem::create_directories(*root, error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(format("cannot create {}: {}", folder.string(), system_message(errno)));
    return folder;
}

enum class KeyState { missing, found, unusable };

// A key file that exists but cannot be a key (a regular file of the wrong size: cut short, emptied) is
// reported as unusable, so that protecting can replace it; other failures (no access, not an ordinary file,
// a link) are reported as text. The key's kind is checked before a byte is read, on a descriptor whose
// opening cannot wait: a FIFO in its place must not hang the start.
Result<KeyState> read_key(const std::filesystem::path& path, Key& key) {
    int open_error = 0;
    auto opened = posix::open_ordinary_file(path.c_str(), posix::LinkRule::refuse,
                                            std::numeric_limits<std::uint64_t>::max(), &open_error);
    if (!opened) {
        if (open_error == ENOENT) return KeyState::missing;
        if (open_error != 0) return fail(format("cannot open {}: {}", path.string(), opened.error()));
        return fail(format("{} is not a protection key ({})", path.string(), opened.error()));
    }
    // Only the key's own size is ever read.
    if (opened->size != key.size()) return KeyState::unusable;
    std::size_t done = 0;
    while (done < key.size()) {
        ssize_t got = ::read(opened->file.fd, key.data() + done, key.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return fail(format("cannot read {}: {}", path.string(), system_message(errno)));
        done += static_cast<std::size_t>(got);
    }
    return KeyState::found;
}

// Writes a fresh key under a private name, then links it into place (a missing key) or renames it over an
// unusable one: the link either publishes the whole key or finds that another process published one
// first, so two first uses never end with different keys.
Result<void> create_key(const std::filesystem::path& folder, const std::filesystem::path& path, KeyState state) {
    KeyHolder fresh;
    crypto_aead_xchacha20poly1305_ietf_keygen(fresh.bytes.data());
    std::array<unsigned char, 8> salt{};
    randombytes_buf(salt.data(), salt.size());
    std::array<char, 2 * 8 + 1> suffix{};
    sodium_bin2hex(suffix.data(), suffix.size(), salt.data(), salt.size());
    std::filesystem::path temp = folder / (std::string(k_key_file) + "." + suffix.data() + ".tmp");

    {
        FileDescriptor file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.fd < 0) return fail(format("cannot create {}: {}", temp.string(), system_message(errno)));
        if (!write_all(file.fd, fresh.bytes) || ::fsync(file.fd) != 0) {
            int error = errno;
            ::unlink(temp.c_str());
            return fail(format("cannot write {}: {}", temp.string(), system_message(error)));
        }
    }
    if (state == KeyState::unusable) {
        if (::rename(temp.c_str(), path.c_str()) == 0) return ok();
        int error = errno;
        ::unlink(temp.c_str());
        return fail(format("cannot replace {}: {}", path.string(), system_message(error)));
    }
    int linked = ::link(temp.c_str(), path.c_str());
    int error = errno;
    ::unlink(temp.c_str());
    if (linked != 0 && error != EEXIST)
        return fail(format("cannot create {}: {}", path.string(), system_message(error)));
    return ok();
}

// Unprotecting never creates or replaces a key: there is nothing a new key could open. Protecting replaces
// an unusable key, since whatever it sealed is lost already and keeping it would lose every later write too.
// Only an unusable key counts as damage; every other failure leaves `why` at key_unavailable.
Result<void> user_key(Key& key, bool create, UnprotectFailure* why = nullptr) {
    if (why) *why = UnprotectFailure::key_unavailable;
    if (!sodium_ready()) return fail("libsodium could not be initialised");
    auto folder = key_folder();
    if (!folder) return folder.failure();
    std::filesystem::path path = *folder / k_key_file;
    auto state = read_key(path, key);
    if (!state) return state.failure();
    if (*state == KeyState::found) return ok();
    if (!create) {
        if (*state == KeyState::missing) return fail("no protection key for this user");
        if (why) *why = UnprotectFailure::damaged;
        return fail(format("{} is not a protection key", path.string()));
    }
    if (*state == KeyState::unusable) {
        // Two processes that both find the key unusable take turns: the second finds the first's new key
        // and uses it instead of replacing it again.
        auto lock = FolderLock::acquire(*folder, std::chrono::seconds(10));
        if (!lock) return fail(format("cannot lock {}: {}", folder->string(), lock.error()));
        state = read_key(path, key);
        if (!state) return state.failure();
        if (*state == KeyState::found) return ok();
        if (auto created = create_key(*folder, path, *state); !created) return created;
    } else if (auto created = create_key(*folder, path, *state); !created) {
        return created;
    }
    state = read_key(path, key);
    if (!state) return state.failure();
    if (*state != KeyState::found) return fail(format("{} vanished after it was created", path.string()));
    return ok();
}

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

Result<std::string> protect_for_user(std::string_view plain) {
    KeyHolder key;
    if (auto loaded = user_key(key.bytes, true); !loaded) return loaded.failure();

    std::string sealed(k_magic.size() + k_nonce_size + plain.size() + k_tag_size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    std::copy(k_magic.begin(), k_magic.end(), sealed.begin());
    unsigned char* nonce = out + k_magic.size();
    randombytes_buf(nonce, k_nonce_size);
    unsigned long long sealed_length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + k_nonce_size, &sealed_length, bytes_of(plain), plain.size(),
                                               bytes_of(k_magic), k_magic.size(), nullptr, nonce, key.bytes.data());
    sealed.resize(k_magic.size() + k_nonce_size + static_cast<std::size_t>(sealed_length));
    return sealed;
}

bool looks_protected(std::string_view bytes) { return bytes.substr(0, k_magic.size()) == k_magic; }

Result<std::string> unprotect_for_user(std::string_view sealed, UnprotectFailure* why) {
    if (why) *why = UnprotectFailure::damaged;
    if (sealed.size() < k_magic.size() + k_nonce_size + k_tag_size || !looks_protected(sealed))
        return fail("the data is not protected for this user");
    KeyHolder key;
    if (auto loaded = user_key(key.bytes, false, why); !loaded) return loaded.failure();
    if (why) *why = UnprotectFailure::damaged;

    const unsigned char* nonce = bytes_of(sealed) + k_magic.size();
    const unsigned char* cipher = nonce + k_nonce_size;
    std::size_t cipher_size = sealed.size() - k_magic.size() - k_nonce_size;
    std::string plain(cipher_size - k_tag_size, '\0');
    unsigned long long plain_length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &plain_length,
                                                   nullptr, cipher, cipher_size, bytes_of(k_magic), k_magic.size(),
                                                   nonce, key.bytes.data()) != 0)
        return fail("the protected data is damaged or belongs to another user");
    plain.resize(static_cast<std::size_t>(plain_length));
    return plain;
}

}  // namespace velko::platform
