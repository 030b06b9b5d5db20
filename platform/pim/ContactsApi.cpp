/*
 * Imports contacts from a vCard file into the device's store and lists the stored ones. Each call
 * opens the store for itself and closes it on return. An import checks and parses the file before
 * it touches the store, then adds the contacts in one go. Both functions fill their output only on
 * success and otherwise leave the reason in the last error.
 */
#include "pim/ContactStore.h"
#include "pim/VCardParser.h"
#include "platform/kernel.h"

#include <fstream>
#include <memory>
#include <sstream>

namespace velmora::platform {
namespace {

// Address books with pictures run to a few megabytes; anything far beyond is not an address book.
constexpr std::uintmax_t kLargestImportFile = 64 * 1024 * 1024;

std::unique_ptr<ContactStore> openDefaultStore()
{
    std::optional<std::filesystem::path> path = ContactStore::defaultPath();
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    auto store = std::make_unique<ContactStore>();
    if (!store->open(*path)) return nullptr;
    return store;
}

} // namespace

bool importContacts(const std::filesystem::path& file, ContactImportResult* result)
{
    if (!result) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::error_code error;
    // The form with an error code reports a missing file without throwing. Whatever the cause, a
    // size that cannot be read is reported as file not found.
    std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // Checked before reading, because the whole file is then held in memory. A file of exactly
    // 67108864 bytes is still accepted.
    if (size > kLargestImportFile) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    std::ifstream input(file, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    if (!input) {
        SetLastError(ERROR_READ_FAULT);
        return false;
    }
    VCardParseResult parsed = VCardParser::parse(text.str());
    std::unique_ptr<ContactStore> store = openDefaultStore();
    // No error is set here, because opening the store and adding to it have each set their own.
    if (!store || !store->add(parsed.contacts)) return false;
    result->imported = static_cast<int>(parsed.contacts.size());
    result->messages = std::move(parsed.messages);
    return true;
}

bool listContacts(std::vector<StoredContact>* contacts)
{
    if (!contacts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::unique_ptr<ContactStore> store = openDefaultStore();
    if (!store) return false;
    std::optional<std::vector<StoredContact>> all = store->all();
    if (!all) return false;
    *contacts = std::move(*all);
    return true;
}

} // namespace velmora::platform
