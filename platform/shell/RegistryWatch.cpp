/*
 * Decides whether a change to one registry value is to be reported, and reports it. The
 * constructor copies the condition, start() sets the baseline, and consider() compares each new
 * state with the last one seen, replaces that and applies the condition; call() hands the bytes to
 * the callback. Since consider() moves the baseline even when it answers false, it must be given
 * the states in the order they occurred.
 */
#include "shell/RegistryWatch.h"

#include <utility>

#include "platform/text.h"

namespace velmora::platform {

namespace {

bool isText(const RegistryValue& value)
{
    return value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ;
}

// Folds one character at a time with the same caseFold() that compareIgnoringCase() uses, so the
// substring tests and the equality tests agree on what counts as the same letter.
std::wstring folded(std::wstring_view text)
{
    std::wstring result(text);
    for (wchar_t& character : result) character = caseFold(character);
    return result;
}

}  // namespace

RegistryWatch::RegistryWatch(std::string keyPath, std::string valueName, const NOTIFICATIONCONDITION* condition,
                             REGISTRYNOTIFYCALLBACK callback, DWORD_PTR userData)
    : m_keyPath(std::move(keyPath)), m_valueName(std::move(valueName)), m_hasCondition(condition != nullptr),
      m_callback(callback), m_userData(userData)
{
    if (!condition) return;
    m_comparison = condition->ctComparisonType;
    // A zero mask stands for no masking: all 32 bits then take part.
    m_mask = condition->dwMask ? condition->dwMask : 0xFFFFFFFFu;
    m_targetNumber = condition->TargetValue.dw;
    if (condition->TargetValue.psz) m_targetText = condition->TargetValue.psz;
}

// Reports nothing itself. Without this call the baseline is absent, and the first existing value
// given to consider() would look newly created.
void RegistryWatch::start(std::optional<RegistryValue> value, LONGLONG sequence)
{
    m_lastSeen = std::move(value);
    m_startSequence = sequence;
}

bool RegistryWatch::consider(const std::optional<RegistryValue>& value)
{
    // Replaced before any test, so an unreported change still becomes the base of the next one.
    // With REG_CT_GREATER and target 5, going 3, 4, 6 reports only the step to 6.
    std::optional<RegistryValue> before = std::exchange(m_lastSeen, value);
    // A deletion skips the condition, but is reported only if a value was there before.
    if (!value) return before.has_value();
    if (before == value) return false;
    if (!m_hasCondition) return true;
    // A number must both differ in the masked bits and meet the condition. The target itself is
    // compared unmasked.
    if (std::optional<DWORD> number = value->dword())
        return changedNumber(before, *number) && meetsNumber(*number & m_mask);
    // An absent value counts as an empty text, so creating an empty one changes nothing.
    if (!before && value->data.empty()) return false;
    if (isText(*value)) return meetsText(registryStringFromBytes(value->data.data(), value->data.size()));
    // Data that is neither number nor text cannot be compared with a target, so only
    // REG_CT_ANYTHING lets it through.
    return m_comparison == REG_CT_ANYTHING;
}

bool RegistryWatch::changedNumber(const std::optional<RegistryValue>& before, DWORD after) const
{
    // An absent value, or one that is not a number, counts as 0.
    DWORD old = before ? before->dword().value_or(0) : 0;
    // With mask 0x0F, a change from 0x13 to 0x23 leaves 3 on both sides and does not count.
    // Creating a value of 0 does not count either.
    return (old & m_mask) != (after & m_mask);
}

bool RegistryWatch::meetsNumber(DWORD value) const
{
    switch (m_comparison) {
    case REG_CT_ANYTHING:
        return true;
    case REG_CT_EQUAL:
        return value == m_targetNumber;
    case REG_CT_NOT_EQUAL:
        return value != m_targetNumber;
    case REG_CT_GREATER:
        return value > m_targetNumber;
    case REG_CT_GREATER_OR_EQUAL:
        return value >= m_targetNumber;
    case REG_CT_LESS:
        return value < m_targetNumber;
    case REG_CT_LESS_OR_EQUAL:
        return value <= m_targetNumber;
    default:
        return false;  // the text comparisons say nothing about a number
    }
}

bool RegistryWatch::meetsText(const std::wstring& value) const
{
    if (m_comparison == REG_CT_ANYTHING) return true;
    // Without a target text no comparison can hold, not even REG_CT_NOT_EQUAL.
    if (!m_targetText) return false;
    int order = compareIgnoringCase(value, *m_targetText);
    // The order above is enough for the relational cases; the substring cases need folded copies
    // to search in.
    std::wstring text = folded(value);
    std::wstring target = folded(*m_targetText);
    switch (m_comparison) {
    case REG_CT_EQUAL:
        return order == 0;
    case REG_CT_NOT_EQUAL:
        return order != 0;
    case REG_CT_GREATER:
        return order > 0;
    case REG_CT_GREATER_OR_EQUAL:
        return order >= 0;
    case REG_CT_LESS:
        return order < 0;
    case REG_CT_LESS_OR_EQUAL:
        return order <= 0;
    case REG_CT_CONTAINS:
        return text.find(target) != std::wstring::npos;
    case REG_CT_STARTS_WITH:
        return text.starts_with(target);
    case REG_CT_ENDS_WITH:
        return text.ends_with(target);
    default:
        return false;
    }
}

void RegistryWatch::call(HREGNOTIFY notification, const std::optional<RegistryValue>& value) const
{
    if (!value) {
        // Null data with size 0 tells the callback that the value is gone.
        m_callback(notification, m_userData, nullptr, 0);
        return;
    }
    // A value that exists is never passed as null data, even when it is empty.
    static BYTE empty = 0;
    // The callback gets a pointer into a private copy, valid only until it returns; writing to it
    // does not alter the caller's value.
    std::vector<BYTE> data = value->data;
    m_callback(notification, m_userData, data.empty() ? &empty : data.data(), static_cast<UINT>(data.size()));
}

}  // namespace velmora::platform
