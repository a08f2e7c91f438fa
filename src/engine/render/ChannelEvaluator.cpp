/*
 * Turns a text such as "speed?+o(2) noise" into terms, each a channel name with operations, and
 * computes one number from them against a scene node. Parse builds an expression once and keeps it
 * in a shared cache; an evaluator holds a pointer to it and its own last value. Evaluate averages
 * the operations of each term, then the terms, clamps the mean to -1..1 and, if a rate was given,
 * limits the change from the last value.
 */
#include "engine/render/ChannelEvaluator.h"

#include "engine/render/SceneNode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

// Longer number texts are cut; no float needs more.
const unsigned number_text_limit = 63;

// Owns the parsed expressions. Evaluators keep bare pointers to them, so an entry must not be
// deleted or replaced while an evaluator may still use it.
class KcExpressionCache
{
public:
    ~KcExpressionCache()
    {
        for (auto* node = m_map.FirstNode(); node != nullptr; node = m_map.NextNode(node))
            delete node->m_value;
    }
    KcMap<KcString, KcChannelExpression*>& Map() { return m_map; }

private:
    KcMap<KcString, KcChannelExpression*> m_map{17};
};

// The cache is made on first use, so it is ready even for a description parsed during static
// initialisation.
KcExpressionCache& Cache()
{
    static KcExpressionCache cache;
    return cache;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The operation's constructor reads its own parameters and moves the cursor past them. The weight
// is renewed after each addition, so three operations count 1/3 each.
template<class Operation>
void AddOperation(KcChannelTerm& term, const char*& cursor)
{
    KcChannelOperation* operation = new (std::nothrow) Operation(cursor);
    if (operation == nullptr)
        return;
    term.m_operations.Add(operation);
    term.m_weight = 1.0f / static_cast<float>(term.m_operations.Count());
}

// Reads one term from [cursor, end). An "s" modifier raises *rate to at least
// 0 and to its number; *rate stays -1 while no "s" is seen.
KcChannelTerm* ParseTerm(const char* cursor, const char* end, float* rate)
{
    KcChannelTerm* term = new (std::nothrow) KcChannelTerm;
    if (term == nullptr)
        return nullptr;
    // Leading question marks are dropped: "?speed" reads as the channel "speed" without modifiers.
    while (cursor < end && *cursor == '?')
        ++cursor;
    const char* name_end = std::find(cursor, end, '?');
    term->m_channel = KcString(cursor, static_cast<unsigned>(name_end - cursor));
    cursor = name_end < end ? name_end + 1 : end;
    // Without modifiers, as in "speed" or "speed?", the term passes the channel's value through
    // unchanged.
    if (cursor == end) {
        AddOperation<KcChannelPassOperation>(*term, cursor);
        return term;
    }
    while (cursor < end) {
        switch (*cursor++) {
        case '+': AddOperation<KcChannelPositiveOperation>(*term, cursor); break;
        case '-': AddOperation<KcChannelNegativeOperation>(*term, cursor); break;
        case 'a': AddOperation<KcChannelAbsoluteOperation>(*term, cursor); break;
        case 'j': AddOperation<KcChannelJitterOperation>(*term, cursor); break;
        case 'o': AddOperation<KcChannelFallOperation>(*term, cursor); break;
        // The rate belongs to the whole expression, not to this term: with "a?+s(1) b?+s(3)" the
        // larger number, 3, applies to the final result.
        case 's': *rate = std::max({*rate, 0.0f, KcChannelOperation::ReadNumber(cursor)}); break;
        default: break;
        }
    }
    return term;
}

}  // namespace

float KcChannelOperation::Apply(float, float) const
{
    return 0;
}

void KcChannelOperation::ReadParameters(const char*&) {}

// From "(2.5)a" this returns 2.5 and leaves the cursor on "a". The text must be null-terminated:
// an unclosed bracket is read up to the terminator, and the cursor is not moved beyond it.
float KcChannelOperation::ReadNumber(const char*& cursor)
{
    if (*cursor != '(') {
        if (*cursor != 0)
            ++cursor;
        return 0;
    }
    ++cursor;
    const char* start = cursor;
    while (*cursor != 0 && *cursor != ')')
        ++cursor;
    const unsigned length = std::min(static_cast<unsigned>(cursor - start), number_text_limit);
    if (*cursor == ')')
        ++cursor;
    return KcString(start, length).ToFloat();
}

float KcChannelPassOperation::Apply(float, float value) const
{
    return value;
}

float KcChannelPositiveOperation::Apply(float, float value) const
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Keeps the negative half and flips its sign: -0.4 gives 0.4, and a positive value gives 0.
float KcChannelNegativeOperation::Apply(float, float value) const
{
    return -std::clamp(value, -1.0f, 0.0f);
}

float KcChannelAbsoluteOperation::Apply(float, float value) const
{
    return std::fabs(value);
}

// A channel resting at 0 stays still; noise is added only once it has a value.
float KcChannelJitterOperation::Apply(float, float value) const
{
    if (std::fabs(value) < 1e-6f)
        return value;
    return value + m_amount * KnRandom::SignedFloat();
}

// Rises at once but falls by at most m_speed per second: from 1 at speed 2, a frame of 0.1 seconds
// goes no lower than 0.8. The previous value is the evaluator's last result, not the last raw
// channel value.
float KcChannelFallOperation::Apply(float previous, float value) const
{
    const float floor = previous - m_speed * KnTimeWin32::GameDeltaTimeSeconds();
    return value < floor ? floor : value;
}

// The term owns its operations, which is why copying it is disabled: two copies would delete the
// same pointers.
KcChannelTerm::~KcChannelTerm()
{
    for (unsigned i = 0; i < m_operations.Count(); ++i)
        delete m_operations[i];
}

KcChannelExpression::~KcChannelExpression()
{
    for (unsigned i = 0; i < m_terms.Count(); ++i)
        delete m_terms[i];
}

KcChannelExpression* KcChannelEvaluator::Parse(const KcString& description)
{
    KcMap<KcString, KcChannelExpression*>& cache = Cache().Map();
    KcChannelExpression* expression = nullptr;
    if (cache.Find(description, expression))
        return expression;
    expression = new (std::nothrow) KcChannelExpression;
    if (expression == nullptr)
        return nullptr;
    expression->m_description = description;

    const char* cursor = description.CString();
    const char* const end = cursor + description.Length();
    while (cursor < end) {
        while (cursor < end && IsBlank(*cursor))
            ++cursor;
        const char* token_end = std::find_if(cursor, end, IsBlank);
        // Only trailing blanks, or a text of nothing but blanks, lead to an empty token here. An
        // expression without terms is still cached and evaluates to 0.
        if (token_end == cursor)
            break;
        // The token is copied so a number's text ends at the token's end.
        const KcString token(cursor, static_cast<unsigned>(token_end - cursor));
        KcChannelTerm* term = ParseTerm(token.CString(), token.CString() + token.Length(), &expression->m_rate);
        if (term != nullptr) {
            expression->m_terms.Add(term);
            expression->m_scale = 1.0f / static_cast<float>(expression->m_terms.Count());
        }
        cursor = token_end;
    }
    cache[description] = expression;
    return expression;
}

// Lower-casing lets "Speed?A" and "speed?a" share one cached expression, and channels are then
// looked up by their lower-case names. The last value is kept, so a rate limit or fall continues
// from it under the new expression.
void KcChannelEvaluator::SetChannel(const KcString& description)
{
    KcString lower(description);
    lower.MakeLowerCase();
    m_expression = Parse(lower);
}

// For "x y?+-" with x = 0.6 and y = -0.4, the first term gives 0.6 and the second (0 + 0.4) / 2 =
// 0.2, so the mean is 0.4. Without an expression the last value is returned unchanged.
float KcChannelEvaluator::Evaluate(const KiSceneNode* node)
{
    if (m_expression == nullptr)
        return m_value;
    const float previous = m_value;
    float sum = 0;
    for (unsigned t = 0; t < m_expression->m_terms.Count(); ++t) {
        const KcChannelTerm& term = *m_expression->m_terms[t];
        const float value = node->ChannelValue(term.m_channel);
        float term_sum = 0;
        for (unsigned i = 0; i < term.m_operations.Count(); ++i)
            term_sum += term.m_operations[i]->Apply(previous, value);
        sum += term_sum * term.m_weight;
    }
    // A NaN (from a channel or a number such as "j(nan)") would pass the clamp
    // and then stick through the rate limit: the result reads it as 0.
    const float mean = sum * m_expression->m_scale;
    float result = std::isnan(mean) ? 0.0f : std::clamp(mean, -1.0f, 1.0f);
    if (m_expression->m_rate >= 0) {
        // At rate 2 and a frame of 0.1 seconds the result moves at most 0.2 from the last one; a
        // rate of 0 holds it where it is.
        const float step = m_expression->m_rate * KnTimeWin32::GameDeltaTimeSeconds();
        result = std::clamp(result, previous - step, previous + step);
    }
    m_value = result;
    return result;
}
