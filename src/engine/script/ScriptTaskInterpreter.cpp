#include "engine/script/ScriptTask.h"

#include <climits>
#include <cmath>

#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"

namespace
{
// Instructions after which the slice clock is read: only while this bit of
// the running count is clear.
constexpr unsigned clock_window_bit = 64;

// The first count after this one at which the clock is read.
unsigned NextClockReading(unsigned count)
{
    const unsigned next = count + 1;
    return next & clock_window_bit ? (next | (2 * clock_window_bit - 1)) + 1 : next;
}

// The first count after this one at which the fast loop looks up from its
// work: for the clock when timed, at the last instruction allowed when there
// is a most (0 for none, and above the count), else a full wrap of the count
// away, where the count is simply looked at again.
unsigned NextCheck(unsigned count, bool timed, unsigned most)
{
    const unsigned clock = timed ? NextClockReading(count) : count;
    return most != 0 && most - count - 1 < clock - count - 1 ? most : clock;
}

// A reading of n stands for the millisecond from n to n + 1, all of it later
// than a deadline of n, so a slice of two milliseconds is spent once the
// clock shows two more than at its start. Compared modulo 2^32, so a slice
// that spans the wrap of the millisecond clock ends on time rather than at
// once.
bool IsPast(unsigned deadline)
{
    return static_cast<int>(KnTimeWin32::SystemMilliseconds() - deadline) >= 0;
}

// When the fast loop next looks up from its work. Kept in memory and read
// only at a look up, so that the instructions have the registers.
struct sLookUp
{
    unsigned m_due;
    unsigned m_deadline;
    unsigned m_most;
    bool m_timed;
    // The instructions from one look up to the next (0 for a full wrap of the count).
    unsigned m_left;
};

// At a look up: false once the slice or the budget is spent, else true with
// the instructions until the next one.
[[gnu::noinline]] bool LookUp(sLookUp& look)
{
    if ((look.m_most != 0 && look.m_due == look.m_most) || (look.m_timed && IsPast(look.m_deadline))) {
        return false;
    }
    look.m_left = NextCheck(look.m_due, look.m_timed, look.m_most) - look.m_due;
    look.m_due += look.m_left;
    return true;
}

KtQuillValue FloatTruth(bool value)
{
    return KtQuillValue::FromFloat(value ? 1.0f : 0.0f);
}

// What the processor's truncating conversion gives, including for NaN and
// values out of range, where C++ leaves the result undefined.
int TruncateToInt(float value)
{
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

[[gnu::always_inline]] inline KtQuillValue IntegerResult(unsigned char opcode, KtQuillValue t, KtQuillValue u)
{
    const int a = t.m_int;
    const int b = u.m_int;
    // Division by 0 and INT_MIN / -1 have no quotient in 32 bits: they give 0.
    const bool no_quotient = b == 0 || (a == INT_MIN && b == -1);
    switch (opcode) {
    case KcScriptTask::op_add_i: return KtQuillValue::FromUnsigned(t.m_unsigned + u.m_unsigned);
    case KcScriptTask::op_subtract_i: return KtQuillValue::FromUnsigned(t.m_unsigned - u.m_unsigned);
    case KcScriptTask::op_multiply_i: return KtQuillValue::FromUnsigned(t.m_unsigned * u.m_unsigned);
    case KcScriptTask::op_divide_i: return KtQuillValue::FromInt(no_quotient ? 0 : a / b);
    case KcScriptTask::op_modulus_i: return KtQuillValue::FromInt(no_quotient ? 0 : a % b);
    case KcScriptTask::op_equal: return KtQuillValue::FromBool(t.m_unsigned == u.m_unsigned);
    case KcScriptTask::op_not_equal: return KtQuillValue::FromBool(t.m_unsigned != u.m_unsigned);
    case KcScriptTask::op_greater_i: return KtQuillValue::FromBool(a > b);
    case KcScriptTask::op_less_i: return KtQuillValue::FromBool(a < b);
    case KcScriptTask::op_greater_equal_i: return KtQuillValue::FromBool(a >= b);
    case KcScriptTask::op_less_equal_i: return KtQuillValue::FromBool(a <= b);
    case KcScriptTask::op_logical_and: return KtQuillValue::FromBool(t.m_unsigned != 0 && u.m_unsigned != 0);
    case KcScriptTask::op_logical_or: return KtQuillValue::FromBool(t.m_unsigned != 0 || u.m_unsigned != 0);
    case KcScriptTask::op_bitwise_and: return KtQuillValue::FromUnsigned(t.m_unsigned & u.m_unsigned);
    case KcScriptTask::op_bitwise_or: return KtQuillValue::FromUnsigned(t.m_unsigned | u.m_unsigned);
    default: return KtQuillValue::FromUnsigned(t.m_unsigned ^ u.m_unsigned);
    }
}

[[gnu::always_inline]] inline KtQuillValue FloatResult(unsigned char opcode, float t, float u)
{
    switch (opcode) {
    case KcScriptTask::op_add_f: return KtQuillValue::FromFloat(t + u);
    case KcScriptTask::op_subtract_f: return KtQuillValue::FromFloat(t - u);
    case KcScriptTask::op_multiply_f: return KtQuillValue::FromFloat(t * u);
    case KcScriptTask::op_divide_f: return KtQuillValue::FromFloat(t / u);
    case KcScriptTask::op_modulus_f:
        return KtQuillValue::FromFloat(static_cast<float>(std::fmod(static_cast<double>(t), static_cast<double>(u))));
    case KcScriptTask::op_greater_f: return FloatTruth(t > u);
    case KcScriptTask::op_greater_equal_f: return FloatTruth(t >= u);
    // Unordered pairs count as less.
    case KcScriptTask::op_less_f: return FloatTruth(!(t >= u));
    default: return FloatTruth(!(t > u));
    }
}

[[gnu::always_inline]] inline KtQuillValue UnaryResult(unsigned char opcode, KtQuillValue t)
{
    switch (opcode) {
    case KcScriptTask::op_negate_i: t.m_unsigned = 0u - t.m_unsigned; break;
    case KcScriptTask::op_negate_f: t.m_float = -t.m_float; break;
    case KcScriptTask::op_logical_not: t = KtQuillValue::FromBool(t.m_unsigned == 0); break;
    case KcScriptTask::op_bitwise_not: t.m_unsigned = ~t.m_unsigned; break;
    case KcScriptTask::op_int_to_float: t = KtQuillValue::FromFloat(static_cast<float>(t.m_int)); break;
    case KcScriptTask::op_float_to_int: t = KtQuillValue::FromInt(TruncateToInt(t.m_float)); break;
    default: t = KtQuillValue::FromBool(t.m_unsigned != 0); break;
    }
    return t;
}

// The result of a two-operand instruction: T is the left operand.
[[gnu::always_inline]] inline KtQuillValue BinaryResult(unsigned char opcode, KtQuillValue t, KtQuillValue u)
{
    return opcode >= KcScriptTask::op_add_f && opcode <= KcScriptTask::op_less_equal_f
               ? FloatResult(opcode, t.m_float, u.m_float)
               : IntegerResult(opcode, t, u);
}
}

// Dispatch codes ---------------------------------------------------------------------------

namespace
{
// Pair codes follow the opcodes, one for each instruction run in sequence,
// in list order.
constexpr unsigned PairCode(unsigned char second)
{
    unsigned code = KcScriptTask::opcode_count;
    for (unsigned char earlier = 0; earlier < second; ++earlier) {
        code += KQuillRunsInSequence(earlier) ? 1 : 0;
    }
    return code;
}
}

std::vector<unsigned char> KcScriptTask::DispatchCodes(const unsigned char* p_code, unsigned size)
{
    // Bytes past the last opcode do nothing, as no_op does.
    const auto opcode_at = [&](std::uint64_t at) {
        return p_code[at] < opcode_count ? p_code[at] : static_cast<unsigned char>(op_no_op);
    };
    // The instruction's immediates are code, and so is the opcode byte after
    // it where the fast loop goes on there.
    const auto fits = [&](std::uint64_t at) {
        const unsigned char opcode = opcode_at(at);
        return at + KQuillOperandBytes(opcode) + (KQuillGoesToTarget(opcode) ? 0 : 1) < size;
    };
    std::vector<unsigned char> codes(size);
    for (unsigned at = 0; at < size; ++at) {
        const std::uint64_t next = std::uint64_t{at} + 1 + KQuillOperandBytes(op_load);
        if (!fits(at)) {
            codes[at] = dispatch_general;
        } else if (p_code[at] == op_load && KQuillRunsInSequence(p_code[next]) && fits(next)) {
            codes[at] = static_cast<unsigned char>(PairCode(p_code[next]));
        } else {
            codes[at] = opcode_at(at);
        }
    }
    return codes;
}

// Execution --------------------------------------------------------------------------------

unsigned KcScriptTask::Execute(float time, unsigned slice, unsigned most)
{
    if (IsSleeping() && time > m_resume_time) {
        m_flags &= ~flag_sleeping;
        Resume();
    }
    if (!IsRunning()) {
        return 0;
    }
    const unsigned deadline = slice + KnTimeWin32::SystemMilliseconds();
    m_time = time;
    m_atomic = 0;
    m_end = false;
    unsigned count = 0;
    while (!m_end) {
        if (RunInline(count, deadline, slice != 0 && m_atomic == 0, most)) {
            break;
        }
        if (m_ip >= m_code_size) {
            Fail();
        } else {
            const unsigned char opcode = m_p_code[m_ip++];
            if (!Step(opcode)) {
                Fail();
            }
        }
        ++count;
        if (!(count & clock_window_bit) && m_atomic == 0 && slice != 0 && IsPast(deadline)) {
            m_end = true;
        }
        if (!IsRunning() || (most != 0 && count == most)) {
            m_end = true;
        }
    }
    return count;
}

// Common instructions ------------------------------------------------------------------

// Signed and wider than the 32-bit cell indices and code offsets, so no
// check below can overflow and the compiler may fold its constants.
struct KcScriptTask::sRegisters
{
    // The code an instruction runs in. The fast loop runs an instruction only
    // where the dispatch code says that its immediates and, where it goes on
    // in sequence, the next opcode byte are code (`m_proven`), so it checks
    // neither.
    const unsigned char* m_p_code;
    const unsigned char* m_p_dispatch;
    std::int64_t m_code_size;
    bool m_proven;
    KtQuillValue* m_p_stack;
    std::int64_t m_cells;
    // At the instruction's opcode.
    std::int64_t m_ip;
    std::int64_t m_top;
    std::int64_t m_frame;

    // The opcode and its immediates are code.
    [[gnu::always_inline]] bool Fits(unsigned immediate_bytes) const
    {
        return m_proven || m_ip + immediate_bytes < m_code_size;
    }
    // The current frame holds at least n cells.
    [[gnu::always_inline]] bool Holds(std::int64_t n) const { return m_top + 1 >= m_frame + n; }
    [[gnu::always_inline]] bool HasRoom() const { return m_top + 1 < m_cells; }
    // The little-endian word at this offset from the opcode, whatever the host.
    [[gnu::always_inline]] unsigned Word(unsigned offset) const
    {
        const unsigned char* const at = m_p_code + m_ip + offset;
        return unsigned(at[0]) | unsigned(at[1]) << 8 | unsigned(at[2]) << 16 | unsigned(at[3]) << 24;
    }
    // The local the first immediate names, when it lies in the frame.
    [[gnu::always_inline]] bool Local(std::int64_t& cell) const
    {
        cell = m_frame + Word(1);
        return cell <= m_top;
    }
    [[gnu::always_inline]] eEffect Next(unsigned immediate_bytes)
    {
        m_ip += 1 + immediate_bytes;
        return effect_done;
    }
};

KcScriptTask::sRegisters KcScriptTask::Registers(bool proven) const
{
    return {m_p_code, m_p_dispatch, m_code_size, proven, m_p_stack, m_stack_cells, m_ip, m_top, m_frame};
}

void KcScriptTask::Keep(const sRegisters& r)
{
    m_ip = static_cast<unsigned>(r.m_ip);
    m_top = static_cast<unsigned>(r.m_top);
    m_frame = static_cast<unsigned>(r.m_frame);
}

// Every instruction checks all it needs before it changes anything, so
// whatever it refuses Step can take from the start.

[[gnu::always_inline]] inline KcScriptTask::eEffect KcScriptTask::Skip(sRegisters& r, unsigned char)
{
    return r.Fits(0) ? r.Next(0) : effect_refused;
}

[[gnu::always_inline]] inline KcScriptTask::eEffect KcScriptTask::Pop(sRegisters& r, unsigned char opcode)
{
    const unsigned immediate_bytes = KQuillOperandBytes(opcode);
    if (!r.Fits(immediate_bytes)) {
        return effect_refused;
    }
    const unsigned n = opcode == op_pop_n ? r.m_p_code[r.m_ip + 1] : 1;
    if (!r.Holds(n)) {
        return effect_refused;
    }
    r.m_top -= n;
    return r.Next(immediate_bytes);
}

[[gnu::always_inline]] inline KcScriptTask::eEffect KcScriptTask::Load(sRegisters& r, unsigned char opcode)
{
    const unsigned immediate_bytes = KQuillOperandBytes(opcode);
    if (!r.Fits(immediate_bytes)) {
        return effect_refused;
    }
    if (!r.HasRoom()) {
        return effect_needs_room;
    }
    const unsigned char* const at = r.m_p_code + r.m_ip + 1;
    KtQuillValue value;
    std::int64_t cell = 0;
    switch (opcode) {
    case op_copy:
        if (!r.Holds(1)) {
            return effect_refused;
        }
        value = r.m_p_stack[r.m_top];
        break;
    case op_load_zero:
    case op_load_one: value = KtQuillValue::FromUnsigned(opcode - op_load_zero); break;
    case op_load_immediate_8i: value = KtQuillValue::FromInt(static_cast<signed char>(at[0])); break;
    case op_load_immediate_16i: value = KtQuillValue::FromInt(static_cast<short>(at[0] | at[1] << 8)); break;
    case op_load_immediate_8u: value = KtQuillValue::FromUnsigned(at[0]); break;
    case op_load_immediate_16u: value = KtQuillValue::FromUnsigned(at[0] | at[1] << 8); break;
    case op_load_immediate_32i:
    case op_load_immediate_32u: value = KtQuillValue::FromUnsigned(r.Word(1)); break;
    default:
        if (!r.Local(cell)) {
            return effect_refused;
        }
        value = r.m_p_stack[cell];
        break;
    }
    r.m_p_stack[++r.m_top] = value;
    return r.Next(immediate_bytes);
}

[[gnu::always_inline]] inline KcScriptTask::eEffect KcScriptTask::Store(sRegisters& r, unsigned char)
{
    std::int64_t cell = 0;
    if (!r.Fits(4) || !r.Holds(1) || !r.Local(cell)) {
        return effect_refused;
    }
    r.m_p_stack[cell] = r.m_p_stack[r.m_top];
    return r.Next(4);
}

// The target is not checked: the next fetch is.
[[gnu::always_inline]] inline KcScriptTask::eEffect KcScriptTask::Jump(sRegisters& r, unsigned char opcode)
{
    if (!r.Fits(4)) {
        return effect_refused;
    }
    bool taken = true;
    if (opcode == op_go_false || opcode == op_go_true) {
        if (!r.Holds(1)) {
            return effect_refused;
        }
        const bool zero = r.m_p_stack[r.m_top--].m_unsigned == 0;
        taken = (opcode == op_go_false) == zero;
    } else if (opcode == op_go_not_developer) {
        taken = !KcDeveloperMode::IsEnabled();
    }
    r.m_ip = taken ? r.Word(1) : r.m_ip + 5;
    return effect_done;
}

[[gnu::always_inline]] inline KcScriptTask::eEffect KcScriptTask::Binary(sRegisters& r, unsigned char opcode)
{
    if (!r.Fits(0) || !r.Holds(2)) {
        return effect_refused;
    }
    --r.m_top;
    r.m_p_stack[r.m_top] = BinaryResult(opcode, r.m_p_stack[r.m_top + 1], r.m_p_stack[r.m_top]);
    return r.Next(0);
}

[[gnu::always_inline]] inline KcScriptTask::eEffect KcScriptTask::Unary(sRegisters& r, unsigned char opcode)
{
    if (!r.Fits(0) || !r.Holds(1)) {
        return effect_refused;
    }
    r.m_p_stack[r.m_top] = UnaryResult(opcode, r.m_p_stack[r.m_top]);
    return r.Next(0);
}

// The arguments become the first locals of the callee's frame.
[[gnu::always_inline]] inline KcScriptTask::eEffect KcScriptTask::EnterCall(sRegisters& r, unsigned char opcode)
{
    if (!r.Fits(12)) {
        return effect_refused;
    }
    const std::int64_t n = r.Word(9);
    KcPackage* p_callee = m_p_package;
    if (!r.Holds(n) || m_depth + 1 >= max_call_depth || (opcode == op_call && !Dependency(r.Word(1), p_callee))) {
        return effect_refused;
    }
    sFrame& frame = m_frames[++m_depth];
    frame.m_return_offset = static_cast<unsigned>(r.m_ip + 13);
    frame.m_saved_stack = static_cast<unsigned>(r.m_top - n);
    frame.m_saved_frame = static_cast<unsigned>(r.m_frame);
    frame.m_p_return_package = opcode == op_call ? m_p_package : nullptr;
    frame.m_marked.Clear(false);
    r.m_frame = r.m_top - n + 1;
    r.m_ip = r.Word(5);
    if (opcode == op_call) {
        SwitchPackage(r, p_callee);
    }
    return effect_done;
}

// The result takes the place of the arguments. Step takes the return from
// the entry function, which ends the task.
[[gnu::always_inline]] inline KcScriptTask::eEffect KcScriptTask::LeaveCall(sRegisters& r, unsigned char)
{
    if (!r.Holds(1) || m_depth == 0) {
        return effect_refused;
    }
    const sFrame& left = m_frames[m_depth];
    // The callee's frame begins at the result's cell; checked all the same,
    // so that no frame can reach outside the stack.
    const std::int64_t result_cell = std::int64_t{left.m_saved_stack} + 1;
    if (result_cell > r.m_top) {
        return effect_refused;
    }
    --m_depth;
    r.m_p_stack[result_cell] = r.m_p_stack[r.m_top];
    r.m_top = result_cell;
    r.m_frame = left.m_saved_frame;
    r.m_ip = left.m_return_offset;
    if (left.m_p_return_package) {
        SwitchPackage(r, left.m_p_return_package);
    }
    return effect_done;
}

// Runs with the registers kept in members, since the native sees the task;
// they are read back afterwards, whatever the native did to it. One bounds
// check covers all three immediates. The dependency is checked all the same:
// a task may start at any offset, where the linker proved nothing.
[[gnu::always_inline]] inline KcScriptTask::eEffect KcScriptTask::NativeCall(sRegisters& r)
{
    if (!r.Fits(12)) {
        return effect_refused;
    }
    const std::int64_t n = r.Word(9);
    KcPackage* p_callee = nullptr;
    if (!r.Holds(n) || (n == 0 && !r.HasRoom()) || !Dependency(r.Word(1), p_callee)) {
        return effect_refused;
    }
    const unsigned value = r.Word(5);
    r.m_ip += 13;
    Keep(r);
    RunCallee(op_native_call, p_callee, value, static_cast<unsigned>(n));
    r = Registers(true);
    if (!IsRunning()) {
        m_end = true;
    }
    return m_end || !m_p_stack ? effect_stopped : effect_done;
}

void KcScriptTask::SwitchPackage(sRegisters& r, KcPackage* p_package)
{
    SetCodePackage(p_package);
    r.m_p_code = m_p_code;
    r.m_p_dispatch = m_p_dispatch;
    r.m_code_size = m_code_size;
}

// Runs the common instructions with the registers in locals until one needs
// Step, the slice ends (true) or the code ends. Dispatch reads the offset's
// dispatch code unchecked: the code of an instruction that goes on in
// sequence says that the next opcode byte is code, and after a jump, call or
// return the target is checked here. Each handler keeps its own dispatch, whose jump the
// processor predicts per code, instead of sharing one.
[[gnu::optimize("no-crossjumping")]] bool KcScriptTask::RunInline(unsigned& count, unsigned deadline, bool timed,
                                                                  unsigned most)
{
// By dispatch code: the opcodes from the list, then the pairs of a Load and
// an instruction run in sequence; l_general hands the instruction to Step.
#define QUILL_HANDLER_skip(name) &&l_skip,
#define QUILL_HANDLER_sequence(name) &&l_##name,
#define QUILL_HANDLER_target(name) &&l_##name,
#define QUILL_HANDLER_native(name) &&l_##name,
#define QUILL_HANDLER_general(name) &&l_general,
#define QUILL_HANDLER_then_pop(name) &&l_##name,
#define QUILL_HANDLER(name, bytes, fast, run) QUILL_HANDLER_##fast(name)
#define QUILL_PAIR_HANDLER_sequence(name) &&l_load_then_##name,
#define QUILL_PAIR_HANDLER(name, bytes, fast, run) QUILL_PAIR_HANDLER_##fast(name)
#define QUILL_PAIR_HANDLER_skip(name)
#define QUILL_PAIR_HANDLER_target(name)
#define QUILL_PAIR_HANDLER_native(name)
#define QUILL_PAIR_HANDLER_general(name)
#define QUILL_PAIR_HANDLER_then_pop(name)
    static const void* const handlers[] = {KM_QUILL_OPCODES(QUILL_HANDLER) KM_QUILL_OPCODES(QUILL_PAIR_HANDLER) &&
                                           l_general};
#undef QUILL_PAIR_HANDLER_then_pop
#undef QUILL_PAIR_HANDLER_general
#undef QUILL_PAIR_HANDLER_native
#undef QUILL_PAIR_HANDLER_target
#undef QUILL_PAIR_HANDLER_skip
#undef QUILL_PAIR_HANDLER
#undef QUILL_PAIR_HANDLER_sequence
#undef QUILL_HANDLER
#undef QUILL_HANDLER_general
#undef QUILL_HANDLER_then_pop
#undef QUILL_HANDLER_native
#undef QUILL_HANDLER_target
#undef QUILL_HANDLER_sequence
#undef QUILL_HANDLER_skip
    static_assert(sizeof(handlers) / sizeof(handlers[0]) == dispatch_code_count);

    if (!m_p_stack || !m_p_dispatch || m_ip >= m_code_size) {
        return false;
    }
    sRegisters r = Registers(true);
    // The count at which the loop next looks up from its work, and the
    // instructions until then (0 for a full wrap of the count).
    sLookUp look{NextCheck(count, timed, most), deadline, most, timed, 0};
    unsigned left = look.m_due - count;

#define QUILL_RUN(effect)                                                                                              \
    if ((effect) != effect_done)                                                                                       \
    goto l_general
#define QUILL_DISPATCH                                                                                                 \
    if (--left == 0) {                                                                                                 \
        goto l_clock;                                                                                                  \
    }                                                                                                                  \
    goto* handlers[r.m_p_dispatch[r.m_ip]]
#define QUILL_TARGET_DISPATCH                                                                                          \
    if (--left == 0) {                                                                                                 \
        goto l_clock;                                                                                                  \
    }                                                                                                                  \
    if (r.m_ip >= r.m_code_size) {                                                                                     \
        goto l_general;                                                                                                \
    }                                                                                                                  \
    goto* handlers[r.m_p_dispatch[r.m_ip]]
#define QUILL_IN_SEQUENCE(effect)                                                                                      \
    QUILL_RUN(effect);                                                                                                 \
    QUILL_DISPATCH
#define QUILL_TO_TARGET(effect)                                                                                        \
    QUILL_RUN(effect);                                                                                                 \
    QUILL_TARGET_DISPATCH

    goto* handlers[r.m_p_dispatch[r.m_ip]];

l_clock:
    if (!LookUp(look)) {
        m_end = true;
        goto l_general;
    }
    left = look.m_left;
    if (r.m_ip >= r.m_code_size) {
        goto l_general;
    }
    goto* handlers[r.m_p_dispatch[r.m_ip]];

l_skip:
    QUILL_IN_SEQUENCE(Skip(r, op_no_op));

#define QUILL_LABEL_skip(name, run)
#define QUILL_LABEL_sequence(name, run) l_##name : QUILL_IN_SEQUENCE(run(r, op_##name));
#define QUILL_LABEL_target(name, run) l_##name : QUILL_TO_TARGET(run(r, op_##name));
// A native may stop the task; the instruction then counts, and Step sees the
// task stopped.
#define QUILL_LABEL_native(name, run)                                                                                  \
    l_##name : switch (NativeCall(r))                                                                                  \
    {                                                                                                                  \
    case effect_done: QUILL_TARGET_DISPATCH;                                                                           \
    case effect_stopped: --left; goto l_general;                                                                       \
    default: goto l_general;                                                                                           \
    }
// A Pop right after runs in the same turn when no look up is due between the
// two; the first counts before the Pop runs, so Step may take the Pop as
// usual.
#define QUILL_LABEL_then_pop(name, run)                                                                                \
    l_##name : QUILL_RUN(run(r, op_##name));                                                                           \
    if (left > 1 && r.m_p_dispatch[r.m_ip] == op_pop) {                                                                \
        --left;                                                                                                        \
        QUILL_RUN(Pop(r, op_pop));                                                                                     \
    }                                                                                                                  \
    QUILL_DISPATCH;
#define QUILL_LABEL_general(name, run)
#define QUILL_LABEL(name, bytes, fast, run) QUILL_LABEL_##fast(name, run)
    KM_QUILL_OPCODES(QUILL_LABEL)
#undef QUILL_LABEL

// The second runs in the same turn when no look up is due between the two;
// the Load counts before it runs, so Step may take it as usual.
#define QUILL_PAIR_LABEL_sequence(name, run)                                                                           \
    l_load_then_##name : QUILL_RUN(Load(r, op_load));                                                                  \
    if (left > 1) {                                                                                                    \
        --left;                                                                                                        \
        QUILL_RUN(run(r, op_##name));                                                                                  \
    }                                                                                                                  \
    QUILL_DISPATCH;
#define QUILL_PAIR_LABEL_skip(name, run)
#define QUILL_PAIR_LABEL_target(name, run)
#define QUILL_PAIR_LABEL_native(name, run)
#define QUILL_PAIR_LABEL_general(name, run)
#define QUILL_PAIR_LABEL_then_pop(name, run)
#define QUILL_PAIR_LABEL(name, bytes, fast, run) QUILL_PAIR_LABEL_##fast(name, run)
    KM_QUILL_OPCODES(QUILL_PAIR_LABEL)
#undef QUILL_PAIR_LABEL
#undef QUILL_PAIR_LABEL_then_pop
#undef QUILL_PAIR_LABEL_general
#undef QUILL_PAIR_LABEL_native
#undef QUILL_PAIR_LABEL_target
#undef QUILL_PAIR_LABEL_skip
#undef QUILL_PAIR_LABEL_sequence
#undef QUILL_LABEL_general
#undef QUILL_LABEL_then_pop
#undef QUILL_LABEL_native
#undef QUILL_LABEL_target
#undef QUILL_LABEL_sequence
#undef QUILL_LABEL_skip

#undef QUILL_TO_TARGET
#undef QUILL_IN_SEQUENCE
#undef QUILL_TARGET_DISPATCH
#undef QUILL_DISPATCH
#undef QUILL_RUN

l_general:
    count = look.m_due - left;
    Keep(r);
    return m_end;
}

bool KcScriptTask::Step(unsigned char opcode)
{
    // Returning from the entry function ends the task.
    if (opcode == op_return && m_depth == 0) {
        Halt();
        return true;
    }
#define QUILL_STEP_CASE(name, run)                                                                                     \
    case op_##name:                                                                                                    \
        return run(opcode);
#define QUILL_STEP_skip(name, run)
#define QUILL_STEP_sequence(name, run)
#define QUILL_STEP_then_pop(name, run)
#define QUILL_STEP_target(name, run)
#define QUILL_STEP_native QUILL_STEP_CASE
#define QUILL_STEP_general QUILL_STEP_CASE
#define QUILL_STEP(name, bytes, fast, run) QUILL_STEP_##fast(name, run)
    switch (opcode) {
        KM_QUILL_OPCODES(QUILL_STEP)
    default: return StepCommon(opcode);
    }
#undef QUILL_STEP
#undef QUILL_STEP_general
#undef QUILL_STEP_native
#undef QUILL_STEP_target
#undef QUILL_STEP_then_pop
#undef QUILL_STEP_sequence
#undef QUILL_STEP_skip
#undef QUILL_STEP_CASE
}

bool KcScriptTask::HaltInstruction(unsigned char)
{
    Halt();
    return true;
}

bool KcScriptTask::EndTimeslice(unsigned char)
{
    m_end = true;
    return true;
}

bool KcScriptTask::EnterAtomic(unsigned char)
{
    ++m_atomic;
    return true;
}

bool KcScriptTask::LeaveAtomic(unsigned char)
{
    if (m_atomic != 0) {
        --m_atomic;
    }
    return true;
}

// A common instruction with the registers in members, the stack grown when
// it must be.
bool KcScriptTask::StepCommon(unsigned char opcode)
{
    if (!m_p_stack) {
        return false;
    }
    sRegisters r = Registers(false);
    // Execute has already fetched the opcode.
    --r.m_ip;
    eEffect effect = Common(r, opcode);
    if (effect == effect_needs_room && EnsureStackAllows(1)) {
        r.m_p_stack = m_p_stack;
        r.m_cells = m_stack_cells;
        effect = Common(r, opcode);
    }
    if (effect != effect_done) {
        return false;
    }
    Keep(r);
    return true;
}

KcScriptTask::eEffect KcScriptTask::Common(sRegisters& r, unsigned char opcode)
{
#define QUILL_COMMON_CASE(name, run)                                                                                   \
    case op_##name:                                                                                                    \
        return run(r, opcode);
#define QUILL_COMMON_skip QUILL_COMMON_CASE
#define QUILL_COMMON_sequence QUILL_COMMON_CASE
#define QUILL_COMMON_then_pop QUILL_COMMON_CASE
#define QUILL_COMMON_target QUILL_COMMON_CASE
#define QUILL_COMMON_native(name, run)
#define QUILL_COMMON_general(name, run)
#define QUILL_COMMON(name, bytes, fast, run) QUILL_COMMON_##fast(name, run)
    switch (opcode) {
        KM_QUILL_OPCODES(QUILL_COMMON)
    default:
        // Bytes past the last opcode do nothing; Step never hands over the
        // others.
        return Skip(r, opcode);
    }
#undef QUILL_COMMON
#undef QUILL_COMMON_general
#undef QUILL_COMMON_native
#undef QUILL_COMMON_target
#undef QUILL_COMMON_then_pop
#undef QUILL_COMMON_sequence
#undef QUILL_COMMON_skip
#undef QUILL_COMMON_CASE
}

// Calls out --------------------------------------------------------------------------------

bool KcScriptTask::CallOut(unsigned char opcode)
{
    unsigned dependency = 0;
    unsigned value = 0;
    unsigned n = 0;
    KcPackage* p_callee = m_p_package;
    if (!FetchImmediate32(dependency) || !FetchImmediate32(value) || !FetchImmediate32(n) || !HasOperands(n) ||
        (n == 0 && !EnsureStackAllows(1)) || (opcode != op_internal_start && !Dependency(dependency, p_callee))) {
        return false;
    }
    RunCallee(opcode, p_callee, value, n);
    return true;
}

// Kept out of the fast loop, whose registers it would crowd.
[[gnu::noinline]] void KcScriptTask::RunCallee(unsigned char opcode, KcPackage* p_callee, unsigned value, unsigned n)
{
    const unsigned first = m_top + 1 - n;
    KcArgs args;
    for (unsigned i = 0; i < n; ++i) {
        args.AddInt(m_p_stack[first + i].m_int);
    }
    m_top = first;
    KtQuillValue result;
    if (opcode == op_native_call || opcode == op_native_start) {
        p_callee->CallNative(value, args, this);
        result = opcode == op_native_call ? args.ReturnValue() : KtQuillValue();
    } else {
        result = KtQuillValue::FromUnsigned(KcScriptEngine::Instance().StartTask(p_callee, value, args, this));
    }
    // The callee may have halted this task, which frees its stack.
    if (m_p_stack) {
        m_p_stack[m_top] = result;
    }
}

bool KcScriptTask::Dependency(unsigned index, KcPackage*& p_package) const
{
    p_package = m_p_package ? m_p_package->Dependency(index) : nullptr;
    return p_package != nullptr;
}
