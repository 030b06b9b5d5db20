/*
 * Turns the text of a declaration file into templates kept in a map by name, and passes a render
 * request to the template of that name. Reads fill a buffer, complete lines leave it for addLine,
 * and a line enters the map only once all its parts have parsed. A further load adds to what is
 * there; the templates stay until destroy. The functions that use the map hold the lock, except
 * addLine, which runs under load's.
 */
#include "framework/ui/StretchTemplateStore.h"

#include "framework/base/FileStream.h"
#include "framework/base/TextConversion.h"
#include "framework/base/CriticalSectionLock.h"
#include "framework/ui/StretchTemplate.h"

#include <new>
#include <platform/comptr.h>
#include <vector>

using velmora::platform::ComPtr;

namespace {

constexpr size_t kShortestLine = 3;
constexpr ULONG kReadPiece = 4096;

std::vector<std::wstring> split(const std::wstring& text, wchar_t separator)
{
    // Empty fields are kept: "a||b" gives "a", "" and "b", and an empty text gives one empty
    // field, so the field count is always the separators plus one.
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::wstring::npos; start = end + 1)
        fields.push_back(text.substr(start, end - start));
    fields.push_back(text.substr(start));
    return fields;
}

} // namespace

StretchTemplateStore::StretchTemplateStore(ZanUIDisplay* display)
    : m_display(display)
{
    InitializeCriticalSection(&m_lock);
}

StretchTemplateStore::~StretchTemplateStore()
{
    // Must come before the critical section is deleted, since destroy enters it.
    destroy();
    DeleteCriticalSection(&m_lock);
}

HRESULT StretchTemplateStore::load(const std::wstring& filePath, const std::wstring& resourceFolder)
{
    CriticalSectionLock lock(m_lock);
    IStream* rawStream = nullptr;
    if (FAILED(createFileStream(filePath.c_str(), &rawStream))) return S_OK;
    ComPtr<IStream> stream = ComPtr<IStream>::adopt(rawStream);

    HRESULT result = S_OK;
    std::string pending;
    char piece[kReadPiece];
    ULONG read = 0;
    auto handle = [&](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Once a line failed, the rest of the file is read but not handled.
        if (FAILED(result) || line.size() < kShortestLine || line.front() == ';') return;
        // Converted only as a whole line, so a character of several bytes cut between two reads is
        // joined first.
        result = addLine(ansiToWString(line.data(), static_cast<int>(line.size())), resourceFolder);
    };
    while (SUCCEEDED(stream->Read(piece, kReadPiece, &read)) && read > 0) {
        pending.append(piece, read);
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            handle(pending.substr(start, end - start));
        // What stays is the unfinished line, which the next read completes.
        pending.erase(0, start);
    }
    // A last line without a line feed is a line too.
    if (!pending.empty()) handle(pending);
    return result;
}

HRESULT StretchTemplateStore::addLine(const std::wstring& line, const std::wstring& resourceFolder)
{
    std::vector<std::wstring> fields = split(line, L'|');
    if (fields.size() != 3) return E_FAIL;
    size_t colon = fields[0].find(L':');
    // The first colon divides: "a:b:c" is the name "a" with the image "b:c". A colon at either end
    // leaves the name or the image empty.
    if (colon == std::wstring::npos || colon == 0 || colon + 1 == fields[0].size()) return E_FAIL;
    std::wstring name = fields[0].substr(0, colon);
    std::wstring image = fields[0].substr(colon + 1);
    if (m_templates.contains(name)) return E_FAIL;
    std::wstring path = resourceFolder.empty() ? image : resourceFolder + L"\\" + image;
    std::unique_ptr<StretchTemplate> added(new (std::nothrow) StretchTemplate(m_display, std::move(path)));
    if (!added) return E_OUTOFMEMORY;
    if (HRESULT result = added->parseColumns(fields[1]); FAILED(result)) return result;
    if (HRESULT result = added->parseRows(fields[2]); FAILED(result)) return result;
    // Stored last, so a line that fails in either list leaves the map unchanged and its template
    // is deleted on return.
    m_templates.emplace(std::move(name), std::move(added));
    return S_OK;
}

HRESULT StretchTemplateStore::render(const std::wstring& name, LONG width, LONG height, ZanUITexture** texture)
{
    if (texture == nullptr) return E_POINTER;
    *texture = nullptr;
    CriticalSectionLock lock(m_lock);
    auto found = m_templates.find(name);
    if (found == m_templates.end()) return E_FAIL;
    // The lock is held through the whole rendering, because destroy on another thread would
    // otherwise delete the template in use.
    return found->second->render(width, height, texture);
}

void StretchTemplateStore::destroy()
{
    CriticalSectionLock lock(m_lock);
    m_templates.clear();
}

StretchTemplate* StretchTemplateStore::find(const std::wstring& name) const
{
    CriticalSectionLock lock(m_lock);
    auto found = m_templates.find(name);
    // The store keeps ownership, and the lock ends with the return: the pointer is good only until
    // destroy.
    return found == m_templates.end() ? nullptr : found->second.get();
}
