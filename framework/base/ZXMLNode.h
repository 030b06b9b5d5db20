// An owned tree of XML elements, attributes and text, copied from the platform's XML document so that callers
// walk plain objects by child names and never keep the document itself.
#pragma once

#include <map>
#include <memory>
#include <platform/types.h>
#include <string>
#include <vector>

class ZXMLNode {
public:
    ZXMLNode() = default;
    // Destroys the whole subtree, however deep, without recursion.
    virtual ~ZXMLNode();
    ZXMLNode(const ZXMLNode&) = delete;
    ZXMLNode& operator=(const ZXMLNode&) = delete;

    std::wstring getName() const { return m_name; }
    std::wstring getText() const { return m_text; }
    bool hasText() const { return m_hasText; }
    // Null for the root.
    ZXMLNode* getParent() const { return m_parent; }

    size_t getChildCount() const { return m_children.size(); }
    // Null when the index is out of range.
    ZXMLNode* getChild(size_t index) const;
    // The first child with exactly this name (case counts), or null.
    ZXMLNode* findChild(const std::wstring& name) const;
    // The n-th (from 0) of the children with exactly this name, or null.
    ZXMLNode* findNthChild(const std::wstring& name, size_t n) const;
    // 0 and the value; 0x80070057 with the value unchanged when there is no such attribute.
    HRESULT getAttribute(const std::wstring& name, std::wstring& value) const;
    // 0 and the text of the only child when that child is a text node; 0x80004005 otherwise.
    HRESULT getSingleChildText(std::wstring& text) const;

    void setName(const std::wstring& name) { m_name = name; }
    void setText(const std::wstring& text) { m_text = text; }
    void setHasText(bool hasText) { m_hasText = hasText; }
    // A name already present keeps its first value.
    void setAttribute(const std::wstring& name, const std::wstring& value);
    // Appends the child and becomes its parent.
    void addChild(std::unique_ptr<ZXMLNode> child);

private:
    std::map<std::wstring, std::wstring> m_attributes;
    std::vector<std::unique_ptr<ZXMLNode>> m_children;
    ZXMLNode* m_parent = nullptr;
    std::wstring m_name;
    bool m_hasText = false;
    std::wstring m_text;
};

// Loads XML text through the platform's document object and copies its root element into a new tree. The root
// is the first element of the document (a declaration, comments, processing instructions and a document type
// before it are passed over). Comments are left out at every level; text nodes are normalised
// (normalizeXmlText); CDATA sections and other kinds keep only their name and children. The calling thread
// must have COM initialised.
//
// 0 and the root; 0x80070057 when the text is not a well-formed document; 0x8007000E when memory runs out;
// the code of a failing document call otherwise. root changes only on success.
HRESULT parseXmlText(const std::wstring& text, std::unique_ptr<ZXMLNode>& root);

// Tabs and line feeds become blanks, then blanks at the start, at the end and before another blank go.
// Carriage returns stay.
void normalizeXmlText(std::wstring& text);
