// The stretch templates of the program by name, read from "StretchTemplates.txt": one declaration a line,
// "name:image|columns|rows", the image relative to the resource folder, each segment list "pixels:no" (fixed) or
// "pixels:repeat" entries separated by commas. Lines shorter than 3 characters and lines starting with ";" are
// skipped; a line's CR before its LF goes with it.
//
// Loading, rendering and destruction hold the store's lock: templates render on the UI thread and on the
// deferred-call thread (the factory's background loads).
#pragma once

#include <map>
#include <memory>
#include <platform/kernel.h>
#include <string>

class StretchTemplate;
class ZanUIDisplay;
class ZanUITexture;

class StretchTemplateStore {
public:
    explicit StretchTemplateStore(ZanUIDisplay* display);
    ~StretchTemplateStore();
    StretchTemplateStore(const StretchTemplateStore&) = delete;
    StretchTemplateStore& operator=(const StretchTemplateStore&) = delete;

    // Adds the file's templates. The first bad line (not three fields, a name without image or one declared
    // already, a bad segment list) is the result, and no later line is handled; S_OK also when the file cannot be
    // opened (nothing is loaded then).
    HRESULT load(const std::wstring& filePath, const std::wstring& resourceFolder);
    // A new composite of the template at that size (StretchTemplate::render); E_FAIL for a name not in the store.
    HRESULT render(const std::wstring& name, LONG width, LONG height, ZanUITexture** texture);
    // Deletes every template, releasing its pieces.
    void destroy();

    // Null when absent. For tests and tools.
    StretchTemplate* find(const std::wstring& name) const;
    size_t getCount() const { return m_templates.size(); }

private:
    // One declaration without its line end.
    HRESULT addLine(const std::wstring& line, const std::wstring& resourceFolder);

    ZanUIDisplay* m_display;
    std::map<std::wstring, std::unique_ptr<StretchTemplate>> m_templates;
    mutable CRITICAL_SECTION m_lock;
};
