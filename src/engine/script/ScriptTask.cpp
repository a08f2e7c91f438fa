#include "engine/script/ScriptTask.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptObject.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"

KM_DEFINE_CLASS(KcScriptTask, KcObject);

namespace
{
constexpr unsigned initial_stack_growth = 32;
// Instructions after which the slice clock is read: only while this bit of
// the running count is clear.
constexpr unsigned clock_window_bit = 64;

// A reading of n stands for the millisecond from n to n + 1, all of it later
// than a deadline of n, so a slice of two milliseconds is spent once the
// clock shows two more than at its start. Compared modulo 2^32, so a slice
// that spans the wrap of the millisecond clock ends on time rather than at
// once.
bool IsPast(unsigned deadline)
{
    return static_cast<int>(KnTimeWin32::SystemMilliseconds() - deadline) >= 0;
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
    case KcScriptTask::op_add_i:
        return KtQuillValue::FromUnsigned(t.m_unsigned + u.m_unsigned);
    case KcScriptTask::op_subtract_i:
        return KtQuillValue::FromUnsigned(t.m_unsigned - u.m_unsigned);
    case KcScriptTask::op_multiply_i:
        return KtQuillValue::FromUnsigned(t.m_unsigned * u.m_unsigned);
    case KcScriptTask::op_divide_i:
        return KtQuillValue::FromInt(no_quotient ? 0 : a / b);
    case KcScriptTask::op_modulus_i:
        return KtQuillValue::FromInt(no_quotient ? 0 : a % b);
    case KcScriptTask::op_equal:
        return KtQuillValue::FromBool(t.m_unsigned == u.m_unsigned);
    case KcScriptTask::op_not_equal:
        return KtQuillValue::FromBool(t.m_unsigned != u.m_unsigned);
    case KcScriptTask::op_greater_i:
        return KtQuillValue::FromBool(a > b);
    case KcScriptTask::op_less_i:
        return KtQuillValue::FromBool(a < b);
    case KcScriptTask::op_greater_equal_i:
        return KtQuillValue::FromBool(a >= b);
    case KcScriptTask::op_less_equal_i:
        return KtQuillValue::FromBool(a <= b);
    case KcScriptTask::op_logical_and:
        return KtQuillValue::FromBool(t.m_unsigned != 0 && u.m_unsigned != 0);
    case KcScriptTask::op_logical_or:
        return KtQuillValue::FromBool(t.m_unsigned != 0 || u.m_unsigned != 0);
    case KcScriptTask::op_bitwise_and:
        return KtQuillValue::FromUnsigned(t.m_unsigned & u.m_unsigned);
    case KcScriptTask::op_bitwise_or:
        return KtQuillValue::FromUnsigned(t.m_unsigned | u.m_unsigned);
    default:
        return KtQuillValue::FromUnsigned(t.m_unsigned ^ u.m_unsigned);
    }
}

[[gnu::always_inline]] inline KtQuillValue FloatResult(unsigned char opcode, float t, float u)
{
    switch (opcode) {
    case KcScriptTask::op_add_f:
        return KtQuillValue::FromFloat(t + u);
    case KcScriptTask::op_subtract_f:
        return KtQuillValue::FromFloat(t - u);
    case KcScriptTask::op_multiply_f:
        return KtQuillValue::FromFloat(t * u);
    case KcScriptTask::op_divide_f:
        return KtQuillValue::FromFloat(t / u);
    case KcScriptTask::op_modulus_f:
        return KtQuillValue::FromFloat(static_cast<float>(std::fmod(static_cast<double>(t), static_cast<double>(u))));
    case KcScriptTask::op_greater_f:
        return FloatTruth(t > u);
    case KcScriptTask::op_greater_equal_f:
        return FloatTruth(t >= u);
    // Unordered pairs count as less.
    case KcScriptTask::op_less_f:
        return FloatTruth(!(t >= u));
    default:
        return FloatTruth(!(t > u));
    }
}

[[gnu::always_inline]] inline KtQuillValue UnaryResult(unsigned char opcode, KtQuillValue t)
{
    switch (opcode) {
    case KcScriptTask::op_negate_i:
        t.m_unsigned = 0u - t.m_unsigned;
        break;
    case KcScriptTask::op_negate_f:
        t.m_float = -t.m_float;
        break;
    case KcScriptTask::op_logical_not:
        t = KtQuillValue::FromBool(t.m_unsigned == 0);
        break;
    case KcScriptTask::op_bitwise_not:
        t.m_unsigned = ~t.m_unsigned;
        break;
    case KcScriptTask::op_int_to_float:
        t = KtQuillValue::FromFloat(static_cast<float>(t.m_int));
        break;
    case KcScriptTask::op_float_to_int:
        t = KtQuillValue::FromInt(TruncateToInt(t.m_float));
        break;
    default:
        t = KtQuillValue::FromBool(t.m_unsigned != 0);
        break;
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

// Little-endian, whatever the host.
inline unsigned Word(const unsigned char* at)
{
    return unsigned(at[0]) | unsigned(at[1]) << 8 | unsigned(at[2]) << 16 | unsigned(at[3]) << 24;
}
}

KcScriptTask::KcScriptTask(unsigned parent_id)
    : m_flags(flag_halted),
      m_suspend_count(0),
      m_parent_id(parent_id),
      m_p_initial_package(nullptr),
      m_p_package(nullptr),
      m_p_code(nullptr),
      m_code_size(0),
      m_ip(0),
      m_p_stack(nullptr),
      m_stack_cells(0),
      m_top(0),
      m_frame(0),
      m_depth(0),
      m_resume_time(-1.0f),
      m_time(0.0f),
      m_atomic(0),
      m_end(false)
{
}

KcScriptTask::~KcScriptTask()
{
    if (!IsHalted()) {
        Halt();
    }
    FreeStack();
}

KtQuillValue KcScriptTask::StackCell(unsigned index) const
{
    return m_p_stack && index <= m_top ? m_p_stack[index] : KtQuillValue();
}

// Entering and leaving --------------------------------------------------------

bool KcScriptTask::Start(const KcString& name, const KcArgs& args)
{
    KcPackage* p_package = nullptr;
    std::uint32_t value = 0;
    bool native = false;
    if (!IsHalted() || !Resolve(name, p_package, value, native)) {
        return false;
    }
    if (native) {
        Release(p_package);
        return false;
    }
    if (!Enter(p_package, value, args)) {
        return false;
    }
    SetName(name);
    return true;
}

bool KcScriptTask::Start(KcPackage* p_package, unsigned offset, const KcArgs& args)
{
    if (!IsHalted() || !p_package) {
        return false;
    }
    p_package->IncRef();
    if (!Enter(p_package, offset, args)) {
        return false;
    }
    KcString function;
    p_package->LookupFunction(offset, function);
    SetName(p_package->Name() + "." + function);
    return true;
}

bool KcScriptTask::Call(const KcString& name, KcArgs& args)
{
    KcPackage* p_package = nullptr;
    std::uint32_t value = 0;
    bool native = false;
    if (!IsHalted() || !Resolve(name, p_package, value, native)) {
        return false;
    }
    if (native) {
        p_package->CallNative(value, args, this);
        Release(p_package);
        return true;
    }
    if (Enter(p_package, value, args)) {
        SetName("atomic");
        // A suspended synchronous call could never finish: it ends here.
        while (IsRunning()) {
            Execute(0.0f, 0);
        }
        if (!IsHalted()) {
            Halt();
        }
    }
    return true;
}

bool KcScriptTask::Resolve(const KcString& name, KcPackage*& p_package, std::uint32_t& value, bool& native)
{
    unsigned start = 0;
    while (start < name.Length() && name.GetAt(start) == '.') {
        ++start;
    }
    const KcString rest = name.Mid(start, name.Length() - start);
    const int dot = rest.Find('.');
    const KcString package = dot < 0 ? rest : rest.Left(static_cast<unsigned>(dot));
    const KcString function = dot < 0 ? KcString() : rest.Mid(static_cast<unsigned>(dot) + 1, rest.Length() - static_cast<unsigned>(dot) - 1);

    p_package = KcPackage::Load(package);
    if (!p_package) {
        KDebugSignalError(error_script_package_failed);
        return false;
    }
    if (!p_package->LookupFunction(function, value, native)) {
        KDebugSignalError(error_script_function_not_exported);
        Release(p_package);
        return false;
    }
    return true;
}

void KcScriptTask::Release(KcPackage* p_package)
{
    if (p_package && p_package->RefCount() != 0) {
        p_package->DecRefNoDelete();
    }
}

bool KcScriptTask::Enter(KcPackage* p_package, unsigned offset, const KcArgs& args)
{
    m_p_initial_package = p_package;
    SetCodePackage(p_package);
    m_ip = offset;
    FreeStack();
    m_flags &= ~flag_halted;
    if (!GrowStack(initial_stack_growth)) {
        return false;
    }
    m_p_stack[0] = KtQuillValue::FromUnsigned(stack_sentinel);
    m_top = 0;
    m_frame = 1;
    m_frames.Clear(false);
    sFrame& first = m_frames[0];
    first.m_return_offset = offset;
    first.m_saved_stack = 0;
    first.m_saved_frame = 1;
    first.m_p_return_package = p_package;
    first.m_marked.Clear(false);
    m_depth = 0;
    for (unsigned i = 0; i < args.Count(); ++i) {
        if (!Push(args.Arg(i))) {
            return false;
        }
    }
    return true;
}

void KcScriptTask::SetCodePackage(KcPackage* p_package)
{
    m_p_package = p_package;
    m_p_code = p_package ? p_package->Bytecode() : nullptr;
    m_code_size = p_package && m_p_code ? p_package->BytecodeSize() : 0;
}

void KcScriptTask::Halt()
{
    DeleteMarkedObjects();
    m_flags |= flag_halted;
    Release(m_p_initial_package);
    m_p_initial_package = nullptr;
    SetCodePackage(nullptr);
    FreeStack();
    m_frames.Clear(true);
    m_depth = 0;
}

bool KcScriptTask::Fail()
{
    Halt();
    m_end = true;
    return false;
}

void KcScriptTask::Sleep(float resume_time)
{
    ++m_suspend_count;
    m_flags |= flag_sleeping;
    m_resume_time = resume_time;
}

void KcScriptTask::Resume()
{
    if (m_suspend_count != 0) {
        --m_suspend_count;
    }
}

// Stack ---------------------------------------------------------------------------

void KcScriptTask::FreeStack()
{
    delete[] m_p_stack;
    m_p_stack = nullptr;
    m_stack_cells = 0;
    m_top = 0;
    m_frame = 0;
}

bool KcScriptTask::EnsureStackAllows(unsigned n)
{
    if (m_p_stack && static_cast<std::uint64_t>(m_top) + n < m_stack_cells) {
        return true;
    }
    return GrowStack(n);
}

bool KcScriptTask::GrowStack(unsigned n)
{
    const std::uint64_t cells = (static_cast<std::uint64_t>(m_stack_cells) + n) * 3 / 2 + 1;
    KtQuillValue* p_stack = cells <= max_stack_cells ? new (std::nothrow) KtQuillValue[cells] : nullptr;
    if (!p_stack) {
        Halt();
        m_end = true;
        return false;
    }
    if (m_p_stack) {
        std::memcpy(static_cast<void*>(p_stack), m_p_stack, sizeof(KtQuillValue) * m_stack_cells);
    }
    delete[] m_p_stack;
    m_p_stack = p_stack;
    m_stack_cells = static_cast<unsigned>(cells);
    return true;
}

bool KcScriptTask::HasOperands(unsigned n) const
{
    return m_p_stack && static_cast<std::uint64_t>(m_top) + 1 >= static_cast<std::uint64_t>(m_frame) + n;
}

bool KcScriptTask::Push(KtQuillValue value)
{
    if (!EnsureStackAllows(1)) {
        return false;
    }
    m_p_stack[++m_top] = value;
    return true;
}

bool KcScriptTask::PushUnsigned(unsigned value)
{
    return Push(KtQuillValue::FromUnsigned(value));
}

bool KcScriptTask::Local(unsigned index, unsigned& cell) const
{
    const std::uint64_t at = static_cast<std::uint64_t>(m_frame) + index;
    if (!m_p_stack || at > m_top) {
        return false;
    }
    cell = static_cast<unsigned>(at);
    return true;
}

// Marked objects ---------------------------------------------------------------------

void KcScriptTask::MarkObject(unsigned handle)
{
    if (m_depth < m_frames.Count()) {
        m_frames[m_depth].m_marked.Add(handle);
    }
}

void KcScriptTask::DeleteMarkedObjects()
{
    if (m_depth >= m_frames.Count()) {
        return;
    }
    KcArray<unsigned>& marked = m_frames[m_depth].m_marked;
    for (unsigned i = 0; i < marked.Count(); ++i) {
        for (unsigned j = 0; j < i; ++j) {
            if (marked[j] == marked[i]) {
                marked[j] = 0;
            }
        }
    }
    for (unsigned i = 0; i < marked.Count(); ++i) {
        delete KiScriptObject::Find(marked[i]);
    }
    marked.Clear(false);
}

// Execution --------------------------------------------------------------------------------

unsigned KcScriptTask::Execute(float time, unsigned slice)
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
        if (RunInline(count, deadline, slice != 0 && m_atomic == 0)) {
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
        if (!IsRunning()) {
            m_end = true;
        }
    }
    return count;
}

// The task's registers in locals while instructions run inline.
struct KcScriptTask::sRegisters
{
    const unsigned char* m_code;
    unsigned m_size;
    KtQuillValue* m_stack;
    unsigned m_cells;
    unsigned m_ip;
    unsigned m_top;
    unsigned m_frame;

    // The current frame holds n cells.
    bool Holds(unsigned n) const { return std::uint64_t{m_top} + 1 >= std::uint64_t{m_frame} + n; }
    bool HasRoom() const { return std::uint64_t{m_top} + 1 < m_cells; }
    // The n bytes after the opcode at the instruction pointer are code.
    bool HasImmediates(unsigned n) const { return m_size - m_ip - 1 >= n; }
    unsigned Immediate(unsigned offset) const { return m_code[m_ip + 1 + offset]; }
    unsigned Immediate32(unsigned offset) const { return Word(m_code + m_ip + 1 + offset); }
    // A local that lies in the current frame.
    bool Local(unsigned index, unsigned& cell) const
    {
        const std::uint64_t at = std::uint64_t{m_frame} + index;
        cell = static_cast<unsigned>(at);
        return at <= m_top;
    }

    // Each of these runs one instruction and moves past it, or changes
    // nothing and gives false.
    [[gnu::always_inline]] bool Push(KtQuillValue value, unsigned width)
    {
        if (!HasImmediates(width) || !HasRoom()) {
            return false;
        }
        m_stack[++m_top] = value;
        m_ip += 1 + width;
        return true;
    }
    [[gnu::always_inline]] bool Binary(unsigned char opcode)
    {
        if (!Holds(2)) {
            return false;
        }
        const KtQuillValue t = m_stack[m_top--];
        m_stack[m_top] = BinaryResult(opcode, t, m_stack[m_top]);
        ++m_ip;
        return true;
    }
    [[gnu::always_inline]] bool Unary(unsigned char opcode)
    {
        if (!Holds(1)) {
            return false;
        }
        m_stack[m_top] = UnaryResult(opcode, m_stack[m_top]);
        ++m_ip;
        return true;
    }
};

[[gnu::always_inline]] inline bool KcScriptTask::InternalCallInline(sRegisters& r)
{
    if (!r.HasImmediates(12)) {
        return false;
    }
    const unsigned n = r.Immediate32(8);
    if (!r.Holds(n) || m_depth + 1 >= max_call_depth) {
        return false;
    }
    sFrame& frame = m_frames[++m_depth];
    frame.m_return_offset = r.m_ip + 13;
    frame.m_saved_stack = r.m_top - n;
    frame.m_saved_frame = r.m_frame;
    frame.m_p_return_package = nullptr;
    frame.m_marked.Clear(false);
    r.m_frame = r.m_top - n + 1;
    r.m_ip = r.Immediate32(4);
    return true;
}

// A return into the same package; a return from the entry function or into
// another package takes the general path.
[[gnu::always_inline]] inline bool KcScriptTask::ReturnInline(sRegisters& r)
{
    if (m_depth == 0 || !r.Holds(1)) {
        return false;
    }
    const sFrame& frame = m_frames[m_depth];
    if (frame.m_p_return_package || std::uint64_t{frame.m_saved_stack} + 1 >= r.m_cells) {
        return false;
    }
    const KtQuillValue result = r.m_stack[r.m_top];
    --m_depth;
    r.m_top = frame.m_saved_stack + 1;
    r.m_frame = frame.m_saved_frame;
    r.m_ip = frame.m_return_offset;
    r.m_stack[r.m_top] = result;
    return true;
}

// Checks what Step checks; whatever it does not take - calls out, objects, a
// stack that must grow, malformed code - it leaves untouched for Step, which
// then fails or runs it.
[[gnu::always_inline]] inline bool KcScriptTask::StepInline(sRegisters& r)
{
    const unsigned char opcode = r.m_code[r.m_ip];
    unsigned cell = 0;
    switch (opcode) {
    case op_no_op:
        ++r.m_ip;
        return true;
    case op_pop:
        if (!r.Holds(1)) {
            return false;
        }
        --r.m_top;
        ++r.m_ip;
        return true;
    case op_copy:
        return r.Holds(1) && r.Push(r.m_stack[r.m_top], 0);
    case op_load_zero:
    case op_load_one:
        return r.Push(KtQuillValue::FromUnsigned(opcode - op_load_zero), 0);
    case op_load_immediate_8i:
        return r.HasImmediates(1) && r.Push(KtQuillValue::FromInt(static_cast<signed char>(r.Immediate(0))), 1);
    case op_load_immediate_16i:
        return r.HasImmediates(2) &&
               r.Push(KtQuillValue::FromInt(static_cast<short>(r.Immediate(0) | r.Immediate(1) << 8)), 2);
    case op_load_immediate_32i:
    case op_load_immediate_32u:
        return r.HasImmediates(4) && r.Push(KtQuillValue::FromUnsigned(r.Immediate32(0)), 4);
    case op_load:
        return r.HasImmediates(4) && r.Local(r.Immediate32(0), cell) && r.Push(r.m_stack[cell], 4);
    case op_store:
        if (!r.HasImmediates(4) || !r.Holds(1) || !r.Local(r.Immediate32(0), cell)) {
            return false;
        }
        r.m_stack[cell] = r.m_stack[r.m_top];
        r.m_ip += 5;
        return true;
    case op_goto:
        if (!r.HasImmediates(4)) {
            return false;
        }
        r.m_ip = r.Immediate32(0);
        return true;
    case op_go_false:
    case op_go_true:
        if (!r.HasImmediates(4) || !r.Holds(1)) {
            return false;
        }
        r.m_ip = (r.m_stack[r.m_top--].m_unsigned == 0) == (opcode == op_go_false) ? r.Immediate32(0) : r.m_ip + 5;
        return true;
    case op_internal_call:
        return InternalCallInline(r);
    case op_return:
        return ReturnInline(r);
    case op_add_i: return r.Binary(op_add_i);
    case op_subtract_i: return r.Binary(op_subtract_i);
    case op_multiply_i: return r.Binary(op_multiply_i);
    case op_divide_i: return r.Binary(op_divide_i);
    case op_modulus_i: return r.Binary(op_modulus_i);
    case op_equal: return r.Binary(op_equal);
    case op_not_equal: return r.Binary(op_not_equal);
    case op_greater_i: return r.Binary(op_greater_i);
    case op_less_i: return r.Binary(op_less_i);
    case op_greater_equal_i: return r.Binary(op_greater_equal_i);
    case op_less_equal_i: return r.Binary(op_less_equal_i);
    case op_add_f: return r.Binary(op_add_f);
    case op_subtract_f: return r.Binary(op_subtract_f);
    case op_multiply_f: return r.Binary(op_multiply_f);
    case op_divide_f: return r.Binary(op_divide_f);
    case op_modulus_f: return r.Binary(op_modulus_f);
    case op_greater_f: return r.Binary(op_greater_f);
    case op_less_f: return r.Binary(op_less_f);
    case op_greater_equal_f: return r.Binary(op_greater_equal_f);
    case op_less_equal_f: return r.Binary(op_less_equal_f);
    case op_logical_and: return r.Binary(op_logical_and);
    case op_logical_or: return r.Binary(op_logical_or);
    case op_bitwise_and: return r.Binary(op_bitwise_and);
    case op_bitwise_or: return r.Binary(op_bitwise_or);
    case op_bitwise_xor: return r.Binary(op_bitwise_xor);
    case op_negate_i: return r.Unary(op_negate_i);
    case op_negate_f: return r.Unary(op_negate_f);
    case op_logical_not: return r.Unary(op_logical_not);
    case op_bitwise_not: return r.Unary(op_bitwise_not);
    case op_int_to_float: return r.Unary(op_int_to_float);
    case op_float_to_int: return r.Unary(op_float_to_int);
    case op_to_boolean: return r.Unary(op_to_boolean);
    default:
        return false;
    }
}

// Runs the common instructions with the registers in locals until one needs
// the general path, the slice ends (true) or the code ends.
bool KcScriptTask::RunInline(unsigned& count, unsigned deadline, bool timed)
{
    if (!m_p_stack) {
        return false;
    }
    sRegisters r{m_p_code, m_code_size, m_p_stack, m_stack_cells, m_ip, m_top, m_frame};
    unsigned ran = count;
    while (r.m_ip < r.m_size && StepInline(r)) {
        ++ran;
        if (timed && !(ran & clock_window_bit) && IsPast(deadline)) {
            m_end = true;
            break;
        }
    }
    count = ran;
    m_ip = r.m_ip;
    m_top = r.m_top;
    m_frame = r.m_frame;
    return m_end;
}

bool KcScriptTask::Step(unsigned char opcode)
{
    unsigned value = 0;
    int signed_value = 0;
    switch (opcode) {
    case op_no_op:
        return true;
    case op_pop:
        return PopCells(1);
    case op_pop_n:
        return FetchImmediate8U(value) && PopCells(value);
    case op_copy:
        return HasOperands(1) && Push(m_p_stack[m_top]);
    case op_load_zero:
        return PushUnsigned(0);
    case op_load_one:
        return PushUnsigned(1);
    case op_load_immediate_8i:
        return FetchImmediate8I(signed_value) && Push(KtQuillValue::FromInt(signed_value));
    case op_load_immediate_16i:
        return FetchImmediate16I(signed_value) && Push(KtQuillValue::FromInt(signed_value));
    case op_load_immediate_8u:
        return FetchImmediate8U(value) && PushUnsigned(value);
    case op_load_immediate_16u:
        return FetchImmediate16U(value) && PushUnsigned(value);
    case op_load_immediate_32i:
    case op_load_immediate_32u:
        return FetchImmediate32(value) && PushUnsigned(value);
    case op_load:
        return LoadLocal();
    case op_store:
        return StoreLocal();
    case op_reserve:
        return Reserve();
    case op_goto:
    case op_go_false:
    case op_go_true:
    case op_go_not_developer:
        return Jump(opcode);
    case op_halt:
        Halt();
        return true;
    case op_return:
        return LeaveCall();
    case op_internal_call:
    case op_call:
        return EnterCall(opcode);
    case op_native_call:
    case op_internal_start:
    case op_start:
    case op_native_start:
        return CallOut(opcode);
    case op_negate_i:
    case op_negate_f:
    case op_logical_not:
    case op_bitwise_not:
    case op_int_to_float:
    case op_float_to_int:
    case op_to_boolean:
        return Unary(opcode);
    case op_new_object:
    case op_mark_object:
    case op_delete_marked_objects:
    case op_store_object:
    case op_load_string:
    case op_equal_objects:
    case op_clone_object:
        return ObjectInstruction(opcode);
    case op_end_timeslice:
        m_end = true;
        return true;
    case op_timed_jump:
        return TimedJump();
    case op_enter_atomic:
        ++m_atomic;
        return true;
    case op_leave_atomic:
        if (m_atomic != 0) {
            --m_atomic;
        }
        return true;
    default:
        // The two-operand instructions; bytes past the last opcode do nothing.
        return opcode >= opcode_count || Binary(opcode);
    }
}

bool KcScriptTask::PopCells(unsigned n)
{
    if (!HasOperands(n)) {
        return false;
    }
    m_top -= n;
    return true;
}

bool KcScriptTask::LoadLocal()
{
    unsigned index = 0;
    unsigned cell = 0;
    return FetchImmediate32(index) && Local(index, cell) && Push(m_p_stack[cell]);
}

bool KcScriptTask::StoreLocal()
{
    unsigned index = 0;
    unsigned cell = 0;
    if (!FetchImmediate32(index) || !HasOperands(1) || !Local(index, cell)) {
        return false;
    }
    m_p_stack[cell] = m_p_stack[m_top];
    return true;
}

bool KcScriptTask::Reserve()
{
    unsigned n = 0;
    if (!FetchImmediate32(n) || !EnsureStackAllows(n)) {
        return false;
    }
    for (unsigned i = 0; i < n; ++i) {
        m_p_stack[++m_top] = KtQuillValue();
    }
    return true;
}

bool KcScriptTask::Jump(unsigned char opcode)
{
    unsigned offset = 0;
    if (!FetchImmediate32(offset)) {
        return false;
    }
    bool taken = true;
    if (opcode == op_go_false || opcode == op_go_true) {
        if (!HasOperands(1)) {
            return false;
        }
        const bool zero = m_p_stack[m_top--].m_unsigned == 0;
        taken = (opcode == op_go_false) == zero;
    } else if (opcode == op_go_not_developer) {
        taken = !KcDeveloperMode::IsEnabled();
    }
    if (taken) {
        m_ip = offset;
    }
    return true;
}

// Arithmetic -------------------------------------------------------------------------

bool KcScriptTask::Binary(unsigned char opcode)
{
    if (!HasOperands(2)) {
        return false;
    }
    const KtQuillValue t = m_p_stack[m_top];
    const KtQuillValue u = m_p_stack[m_top - 1];
    --m_top;
    m_p_stack[m_top] = BinaryResult(opcode, t, u);
    return true;
}

bool KcScriptTask::Unary(unsigned char opcode)
{
    if (!HasOperands(1)) {
        return false;
    }
    m_p_stack[m_top] = UnaryResult(opcode, m_p_stack[m_top]);
    return true;
}

// Calls --------------------------------------------------------------------------------

bool KcScriptTask::EnterCall(unsigned char opcode)
{
    unsigned dependency = 0;
    unsigned offset = 0;
    unsigned n = 0;
    if (!FetchImmediate32(dependency) || !FetchImmediate32(offset) || !FetchImmediate32(n) || !HasOperands(n) ||
        m_depth + 1 >= max_call_depth) {
        return false;
    }
    KcPackage* p_callee = m_p_package;
    if (opcode == op_call && !Dependency(dependency, p_callee)) {
        return false;
    }
    ++m_depth;
    sFrame& frame = m_frames[m_depth];
    frame.m_return_offset = m_ip;
    frame.m_saved_stack = m_top - n;
    frame.m_saved_frame = m_frame;
    frame.m_p_return_package = opcode == op_call ? m_p_package : nullptr;
    frame.m_marked.Clear(false);
    m_frame = m_top - n + 1;
    SetCodePackage(p_callee);
    m_ip = offset;
    return true;
}

bool KcScriptTask::LeaveCall()
{
    if (m_depth == 0) {
        Halt();
        return true;
    }
    if (!HasOperands(1)) {
        return false;
    }
    const KtQuillValue result = m_p_stack[m_top];
    const sFrame& frame = m_frames[m_depth];
    --m_depth;
    m_top = frame.m_saved_stack;
    m_frame = frame.m_saved_frame;
    if (frame.m_p_return_package) {
        SetCodePackage(frame.m_p_return_package);
    }
    m_ip = frame.m_return_offset;
    return Push(result);
}

bool KcScriptTask::CallOut(unsigned char opcode)
{
    unsigned dependency = 0;
    unsigned value = 0;
    unsigned n = 0;
    if (!FetchImmediate32(dependency) || !FetchImmediate32(value) || !FetchImmediate32(n) || !HasOperands(n) ||
        (n == 0 && !EnsureStackAllows(1))) {
        return false;
    }
    const unsigned first = m_top + 1 - n;
    KcArgs args;
    for (unsigned i = 0; i < n; ++i) {
        args.AddInt(m_p_stack[first + i].m_int);
    }
    m_top = first;
    KtQuillValue result;
    if (!RunCallee(opcode, dependency, value, args, result)) {
        return false;
    }
    // The callee may have halted this task, which frees its stack.
    if (m_p_stack) {
        m_p_stack[m_top] = result;
    }
    return true;
}

bool KcScriptTask::RunCallee(unsigned char opcode, unsigned dependency, unsigned value, KcArgs& args,
                             KtQuillValue& result)
{
    KcPackage* p_callee = m_p_package;
    if (opcode != op_internal_start && !Dependency(dependency, p_callee)) {
        return false;
    }
    if (opcode == op_native_call || opcode == op_native_start) {
        p_callee->CallNative(value, args, this);
        result = opcode == op_native_call ? args.ReturnValue() : KtQuillValue();
    } else {
        result = KtQuillValue::FromUnsigned(KcScriptEngine::Instance().StartTask(p_callee, value, args, this));
    }
    return true;
}

bool KcScriptTask::Dependency(unsigned index, KcPackage*& p_package) const
{
    p_package = m_p_package ? m_p_package->Dependency(index) : nullptr;
    return p_package != nullptr;
}

// Script objects -------------------------------------------------------------------------

bool KcScriptTask::ObjectInstruction(unsigned char opcode)
{
    unsigned operand = 0;
    switch (opcode) {
    case op_new_object:
        return FetchImmediate32(operand) && PushObject(KiScriptObject::Create(operand));
    case op_load_string:
        return FetchImmediate32(operand) && PushObject(new KcScriptString(m_p_package->StringLiteral(operand)));
    case op_mark_object:
        return MarkTop();
    case op_delete_marked_objects:
        DeleteMarkedObjects();
        return true;
    case op_store_object:
        return StoreObject();
    case op_equal_objects:
        return EqualObjects();
    default:
        return CloneObject();
    }
}

bool KcScriptTask::PushObject(KiScriptObject* p_object)
{
    unsigned handle = p_object ? p_object->Handle() : 0;
    if (handle == 0) {
        // Without a handle no cell can ever name it.
        delete p_object;
    }
    if (!PushUnsigned(handle)) {
        delete KiScriptObject::Find(handle);
        return false;
    }
    return true;
}

KiScriptObject* KcScriptTask::TopObject() const
{
    return HasOperands(1) ? KiScriptObject::Find(m_p_stack[m_top].m_handle) : nullptr;
}

bool KcScriptTask::MarkTop()
{
    if (!HasOperands(1)) {
        return false;
    }
    // A type NewObject does not know leaves 0, which marks nothing.
    const unsigned handle = m_p_stack[m_top].m_handle;
    if (handle == 0) {
        return true;
    }
    if (!KiScriptObject::Find(handle)) {
        return false;
    }
    MarkObject(handle);
    return true;
}

bool KcScriptTask::StoreObject()
{
    unsigned index = 0;
    unsigned cell = 0;
    if (!FetchImmediate32(index) || !Local(index, cell)) {
        return false;
    }
    KiScriptObject* p_target = KiScriptObject::Find(m_p_stack[cell].m_handle);
    const KiScriptObject* p_source = TopObject();
    if (!p_target || !p_source || p_target->Type() != p_source->Type()) {
        return false;
    }
    if (p_target != p_source) {
        p_target->AssignObject(*p_source);
    }
    return true;
}

bool KcScriptTask::EqualObjects()
{
    if (!HasOperands(2)) {
        return false;
    }
    const KiScriptObject* p_top = TopObject();
    const KiScriptObject* p_under = KiScriptObject::Find(m_p_stack[m_top - 1].m_handle);
    if (!p_top || !p_under) {
        return false;
    }
    --m_top;
    m_p_stack[m_top] = KtQuillValue::FromBool(p_under->IsEqual(*p_top));
    return true;
}

bool KcScriptTask::CloneObject()
{
    const KiScriptObject* p_object = TopObject();
    if (!p_object) {
        return false;
    }
    --m_top;
    return PushObject(p_object->Copy());
}

bool KcScriptTask::TimedJump()
{
    unsigned offset = 0;
    unsigned index = 0;
    unsigned duration = 0;
    unsigned cell = 0;
    if (!FetchImmediate32(offset) || !FetchImmediate32(index) || !FetchImmediate32(duration) ||
        !Local(index, cell)) {
        return false;
    }
    KtQuillValue& since = m_p_stack[cell];
    if (m_time - since.m_float > KtQuillValue::FromUnsigned(duration).m_float) {
        since.m_float = m_time;
    } else {
        m_ip = offset;
    }
    return true;
}

// Immediates -----------------------------------------------------------------------------

bool KcScriptTask::FetchBytes(unsigned count, unsigned& value)
{
    if (static_cast<std::uint64_t>(m_ip) + count > m_code_size) {
        return false;
    }
    value = 0;
    for (unsigned i = 0; i < count; ++i) {
        value |= static_cast<unsigned>(m_p_code[m_ip + i]) << (8 * i);
    }
    m_ip += count;
    return true;
}

bool KcScriptTask::FetchImmediate8I(int& value)
{
    unsigned bits = 0;
    if (!FetchBytes(1, bits)) {
        return false;
    }
    value = static_cast<signed char>(bits);
    return true;
}

bool KcScriptTask::FetchImmediate16I(int& value)
{
    unsigned bits = 0;
    if (!FetchBytes(2, bits)) {
        return false;
    }
    value = static_cast<short>(bits);
    return true;
}

bool KcScriptTask::FetchImmediate8U(unsigned& value)
{
    return FetchBytes(1, value);
}

bool KcScriptTask::FetchImmediate16U(unsigned& value)
{
    return FetchBytes(2, value);
}

bool KcScriptTask::FetchImmediate32(unsigned& value)
{
    return FetchBytes(4, value);
}
