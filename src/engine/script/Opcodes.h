#pragma once

// Every Quill instruction once, in opcode order. The interpreter's opcode
// enum, its fast loop's dispatch table and labels, its general path and the
// linker's operand sizes are all generated from this list, so an instruction
// added or moved here is routed the same way everywhere.
//
// X(name, operand bytes, fast loop, run): the opcode is op_<name>; operand
// bytes follow the opcode byte; "fast loop" says how the fast loop takes it:
//   skip      does nothing and goes on in sequence;
//   sequence  run(registers, opcode), then the next instruction in sequence;
//   then_pop  as sequence, and a Pop right after it runs in the same turn of
//             the loop, without a dispatch of its own: the pair a statement
//             that stores a value compiles to;
//   target    run(registers, opcode), then the checked target it moved to;
//   native    the fast loop's own call of a native, which may stop the task;
//             the general path runs run(opcode);
//   general   only the general path runs it, as run(opcode).
#define KM_QUILL_OPCODES(X)                                                                                            \
    X(no_op, 0, skip, Skip)                                                                                            \
    X(pop, 0, sequence, Pop)                                                                                           \
    X(pop_n, 1, sequence, Pop)                                                                                         \
    X(copy, 0, sequence, Load)                                                                                         \
    X(load_zero, 0, sequence, Load)                                                                                    \
    X(load_one, 0, sequence, Load)                                                                                     \
    X(load_immediate_8i, 1, sequence, Load)                                                                            \
    X(load_immediate_16i, 2, sequence, Load)                                                                           \
    X(load_immediate_32i, 4, sequence, Load)                                                                           \
    X(load_immediate_8u, 1, sequence, Load)                                                                            \
    X(load_immediate_16u, 2, sequence, Load)                                                                           \
    X(load_immediate_32u, 4, sequence, Load)                                                                           \
    X(load, 4, sequence, Load)                                                                                         \
    X(store, 4, then_pop, Store)                                                                                       \
    X(reserve, 4, general, Reserve)                                                                                    \
    X(goto, 4, target, Jump)                                                                                           \
    X(go_false, 4, target, Jump)                                                                                       \
    X(go_true, 4, target, Jump)                                                                                        \
    X(halt, 0, general, HaltInstruction)                                                                               \
    X(return, 0, target, LeaveCall)                                                                                    \
    X(internal_call, 12, target, EnterCall)                                                                            \
    X(call, 12, target, EnterCall)                                                                                     \
    X(native_call, 12, native, CallOut)                                                                                \
    X(internal_start, 12, general, CallOut)                                                                            \
    X(start, 12, general, CallOut)                                                                                     \
    X(native_start, 12, general, CallOut)                                                                              \
    X(add_i, 0, sequence, Binary)                                                                                      \
    X(subtract_i, 0, sequence, Binary)                                                                                 \
    X(multiply_i, 0, sequence, Binary)                                                                                 \
    X(divide_i, 0, sequence, Binary)                                                                                   \
    X(modulus_i, 0, sequence, Binary)                                                                                  \
    X(negate_i, 0, sequence, Unary)                                                                                    \
    X(equal, 0, sequence, Binary)                                                                                      \
    X(not_equal, 0, sequence, Binary)                                                                                  \
    X(greater_i, 0, sequence, Binary)                                                                                  \
    X(less_i, 0, sequence, Binary)                                                                                     \
    X(greater_equal_i, 0, sequence, Binary)                                                                            \
    X(less_equal_i, 0, sequence, Binary)                                                                               \
    X(add_f, 0, sequence, Binary)                                                                                      \
    X(subtract_f, 0, sequence, Binary)                                                                                 \
    X(multiply_f, 0, sequence, Binary)                                                                                 \
    X(divide_f, 0, sequence, Binary)                                                                                   \
    X(modulus_f, 0, sequence, Binary)                                                                                  \
    X(negate_f, 0, sequence, Unary)                                                                                    \
    X(greater_f, 0, sequence, Binary)                                                                                  \
    X(less_f, 0, sequence, Binary)                                                                                     \
    X(greater_equal_f, 0, sequence, Binary)                                                                            \
    X(less_equal_f, 0, sequence, Binary)                                                                               \
    X(logical_and, 0, sequence, Binary)                                                                                \
    X(logical_or, 0, sequence, Binary)                                                                                 \
    X(logical_not, 0, sequence, Unary)                                                                                 \
    X(bitwise_and, 0, sequence, Binary)                                                                                \
    X(bitwise_or, 0, sequence, Binary)                                                                                 \
    X(bitwise_xor, 0, sequence, Binary)                                                                                \
    X(bitwise_not, 0, sequence, Unary)                                                                                 \
    X(int_to_float, 0, sequence, Unary)                                                                                \
    X(float_to_int, 0, sequence, Unary)                                                                                \
    X(to_boolean, 0, sequence, Unary)                                                                                  \
    X(new_object, 4, general, ObjectInstruction)                                                                       \
    X(mark_object, 0, general, ObjectInstruction)                                                                      \
    X(delete_marked_objects, 0, general, ObjectInstruction)                                                            \
    X(store_object, 4, general, ObjectInstruction)                                                                     \
    X(load_string, 4, general, ObjectInstruction)                                                                      \
    X(equal_objects, 0, general, ObjectInstruction)                                                                    \
    X(clone_object, 0, general, ObjectInstruction)                                                                     \
    X(end_timeslice, 0, general, EndTimeslice)                                                                         \
    X(timed_jump, 12, general, TimedJump)                                                                              \
    X(enter_atomic, 0, general, EnterAtomic)                                                                           \
    X(leave_atomic, 0, general, LeaveAtomic)                                                                           \
    X(go_not_developer, 4, target, Jump)

// Whether the fast loop runs the opcode as "sequence" says.
[[gnu::always_inline]] constexpr bool KQuillRunsInSequence(unsigned char opcode)
{
#define KM_QUILL_IN_SEQUENCE_skip false,
#define KM_QUILL_IN_SEQUENCE_sequence true,
#define KM_QUILL_IN_SEQUENCE_then_pop false,
#define KM_QUILL_IN_SEQUENCE_target false,
#define KM_QUILL_IN_SEQUENCE_native false,
#define KM_QUILL_IN_SEQUENCE_general false,
#define KM_QUILL_IN_SEQUENCE(name, bytes, fast, run) KM_QUILL_IN_SEQUENCE_##fast
    constexpr bool in_sequence[] = {KM_QUILL_OPCODES(KM_QUILL_IN_SEQUENCE)};
#undef KM_QUILL_IN_SEQUENCE
#undef KM_QUILL_IN_SEQUENCE_general
#undef KM_QUILL_IN_SEQUENCE_native
#undef KM_QUILL_IN_SEQUENCE_target
#undef KM_QUILL_IN_SEQUENCE_then_pop
#undef KM_QUILL_IN_SEQUENCE_sequence
#undef KM_QUILL_IN_SEQUENCE_skip
    return opcode < sizeof(in_sequence) && in_sequence[opcode];
}

// Whether the fast loop goes on from the opcode at a target it checks ("target"
// and "native"), not at the next opcode in sequence.
[[gnu::always_inline]] constexpr bool KQuillGoesToTarget(unsigned char opcode)
{
#define KM_QUILL_TO_TARGET_skip false,
#define KM_QUILL_TO_TARGET_sequence false,
#define KM_QUILL_TO_TARGET_then_pop false,
#define KM_QUILL_TO_TARGET_target true,
#define KM_QUILL_TO_TARGET_native true,
#define KM_QUILL_TO_TARGET_general false,
#define KM_QUILL_TO_TARGET(name, bytes, fast, run) KM_QUILL_TO_TARGET_##fast
    constexpr bool to_target[] = {KM_QUILL_OPCODES(KM_QUILL_TO_TARGET)};
#undef KM_QUILL_TO_TARGET
#undef KM_QUILL_TO_TARGET_general
#undef KM_QUILL_TO_TARGET_native
#undef KM_QUILL_TO_TARGET_target
#undef KM_QUILL_TO_TARGET_then_pop
#undef KM_QUILL_TO_TARGET_sequence
#undef KM_QUILL_TO_TARGET_skip
    return opcode < sizeof(to_target) && to_target[opcode];
}

// The operand bytes after an opcode; a byte past the last opcode is an
// instruction of its own with none.
[[gnu::always_inline]] constexpr unsigned KQuillOperandBytes(unsigned char opcode)
{
#define KM_QUILL_OPERAND_BYTES(name, bytes, fast, run) bytes,
    constexpr unsigned char bytes[] = {KM_QUILL_OPCODES(KM_QUILL_OPERAND_BYTES)};
#undef KM_QUILL_OPERAND_BYTES
    return opcode < sizeof(bytes) ? bytes[opcode] : 0;
}
