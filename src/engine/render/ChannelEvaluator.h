#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Map.h"
#include "engine/utils/String.h"

class KiSceneNode;

// One operation of a term; each is applied to the raw channel value.
class KcChannelOperation
{
public:
    virtual ~KcChannelOperation() = default;
    virtual float Apply(float previous, float value) const;
    // Advances the cursor past the operation's parameters.
    virtual void ReadParameters(const char*& cursor);

    // The number after a modifier letter: "(" text ")"; anything else reads as
    // 0 and consumes that one character.
    static float ReadNumber(const char*& cursor);
};

class KcChannelPassOperation : public KcChannelOperation
{
public:
    explicit KcChannelPassOperation(const char*& cursor) { ReadParameters(cursor); }
    float Apply(float previous, float value) const override;
};

class KcChannelPositiveOperation : public KcChannelOperation
{
public:
    explicit KcChannelPositiveOperation(const char*& cursor) { ReadParameters(cursor); }
    float Apply(float previous, float value) const override;
};

class KcChannelNegativeOperation : public KcChannelOperation
{
public:
    explicit KcChannelNegativeOperation(const char*& cursor) { ReadParameters(cursor); }
    float Apply(float previous, float value) const override;
};

class KcChannelAbsoluteOperation : public KcChannelOperation
{
public:
    explicit KcChannelAbsoluteOperation(const char*& cursor) { ReadParameters(cursor); }
    float Apply(float previous, float value) const override;
};

class KcChannelJitterOperation : public KcChannelOperation
{
public:
    explicit KcChannelJitterOperation(const char*& cursor) { ReadParameters(cursor); }
    float Apply(float previous, float value) const override;
    void ReadParameters(const char*& cursor) override { m_amount = ReadNumber(cursor); }

private:
    float m_amount = 0;
};

class KcChannelFallOperation : public KcChannelOperation
{
public:
    explicit KcChannelFallOperation(const char*& cursor) { ReadParameters(cursor); }
    float Apply(float previous, float value) const override;
    void ReadParameters(const char*& cursor) override { m_speed = ReadNumber(cursor); }

private:
    float m_speed = 0;
};

struct KcChannelTerm
{
    KcChannelTerm() = default;
    KcChannelTerm(const KcChannelTerm&) = delete;
    KcChannelTerm& operator=(const KcChannelTerm&) = delete;
    ~KcChannelTerm();

    KcMapKey<KcString> m_channel;
    KcArray<KcChannelOperation*> m_operations;
    float m_weight = 1;
};

struct KcChannelExpression
{
    KcChannelExpression() = default;
    KcChannelExpression(const KcChannelExpression&) = delete;
    KcChannelExpression& operator=(const KcChannelExpression&) = delete;
    ~KcChannelExpression();

    float m_rate = -1;  // -1: no rate limit
    float m_scale = 1;
    KcArray<KcChannelTerm*> m_terms;
    KcString m_description;
};

// A parsed channel description and its last value. Expressions are shared
// through a process-wide cache and live until exit.
class KcChannelEvaluator
{
public:
    KcChannelEvaluator() = default;
    KcChannelEvaluator(const KcChannelEvaluator& other) : m_expression(other.m_expression) {}
    KcChannelEvaluator& operator=(const KcChannelEvaluator& other) = default;

    // The description is lower-cased before it is looked up or parsed.
    void SetChannel(const KcString& description);
    float Evaluate(const KiSceneNode* node);
    float Value() const { return m_value; }
    // Only with an expression set.
    KcString ChannelDescription() const { return m_expression->m_description; }

    // The cached expression for exactly this text (case counts), parsed on
    // first use. Null only when memory runs out.
    static KcChannelExpression* Parse(const KcString& description);

private:
    float m_value = 0;
    KcChannelExpression* m_expression = nullptr;
};
