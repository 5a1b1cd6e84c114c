// The 6502's documented instructions, one run of one instruction at a time.
// Part of console.cpp, which alone includes it: the bus accesses of
// Console inline into the instructions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "console.h"

namespace varnel::console {

// The addressing modes. operand<M>() turns each one into an address, and read_cycles or
// write_cycles into a cycle count; immediate addressing uses the operand byte's own address at PC.
enum class Mode { immediate, zero_page, zero_page_x, zero_page_y, absolute, absolute_x, absolute_y, indirect_x, indirect_y };

// Cycles of a read by addressing mode, before the page-crossing cycle.
constexpr int read_cycles(Mode mode)
{
    // Indexed modes add a cycle only when load() sees the index carry into the high byte: LDA
    // $f0f0,X with X = $20 takes 4 + 1 = 5. Indirect,X never adds it, because its index is added
    // inside page zero.
    switch (mode) {
    case Mode::immediate: return 2;
    case Mode::zero_page: return 3;
    case Mode::zero_page_x:
    case Mode::zero_page_y:
    case Mode::absolute:
    case Mode::absolute_x:
    case Mode::absolute_y: return 4;
    case Mode::indirect_x: return 6;
    case Mode::indirect_y: return 5;
    }
    // No listed mode reaches this; it gives every path a return value.
    return 0;
}

// Cycles of a store: indexed stores always take the cycle that fixes the
// high byte, crossing or not. A read-modify-write takes two more.
constexpr int write_cycles(Mode mode)
{
    // modify() adds 2 to these, so INC zero page takes 5 cycles and INC absolute,X takes 7.
    switch (mode) {
    case Mode::zero_page: return 3;
    case Mode::zero_page_x:
    case Mode::zero_page_y:
    case Mode::absolute: return 4;
    case Mode::absolute_x:
    case Mode::absolute_y: return 5;
    case Mode::indirect_x:
    case Mode::indirect_y: return 6;
    // Immediate has no address to store to, so it gets 0.
    case Mode::immediate: break;
    }
    return 0;
}

namespace flag {
// Masks of P; set() and is_set() take any OR of them.
constexpr std::uint8_t C = 0x01;
constexpr std::uint8_t Z = 0x02;
constexpr std::uint8_t I = 0x04;
constexpr std::uint8_t D = 0x08;
constexpr std::uint8_t B = 0x10;
constexpr std::uint8_t U = 0x20;  // reads as 1
constexpr std::uint8_t V = 0x40;
constexpr std::uint8_t N = 0x80;
}  // namespace flag

// One is made per instruction: Console::step builds it, calls run() and adds cycles() to the
// console's cycle. As Console's friend it changes the registers and PC in place, and it stamps
// each bus access with start_ plus that access's offset.
class Execution {
public:
    // Takes the cycle and PC before the opcode fetch. This lets fault() put PC back, and it times
    // every access from the instruction's first cycle.
    explicit Execution(Console& console) : m_(console), start_(console.cycle_), opcode_at_(console.pc_) {}

    // Runs the instruction at PC. False, with PC back at the opcode, when
    // the console doesn't model it.
    bool run();
    // 0 until run() sets it.
    int cycles() const { return cycles_; }

private:
    // An effective address and whether indexing crossed a page; only load() charges a cycle for
    // the crossing.
    struct Operand {
        std::uint16_t address;
        bool crossed;  // indexing carried into the high byte
    };

    // The cycle of the instruction's last bus access.
    std::uint64_t last_cycle() const { return start_ + static_cast<std::uint64_t>(cycles_) - 1; }

    // Instruction bytes: fetched in the cycles before any operand access,
    // never from the timer.
    std::uint8_t next_byte() { return m_.read(m_.pc_++, start_); }
    // The low byte goes into its own variable first because the two operands of | are unsequenced,
    // and the fetch order decides which byte PC points at.
    std::uint16_t next_word()
    {
        const std::uint8_t low = next_byte();
        return static_cast<std::uint16_t>(low | next_byte() << 8);
    }
    // A pointer in page zero: its high byte comes from the next address in
    // page zero, wrapping at $ff.
    std::uint16_t zero_page_pointer(std::uint8_t at)
    {
        // Read in two steps for the same reason as next_word(). With at = $ff, the low byte comes
        // from $ff and the high byte from $00.
        const std::uint8_t low = m_.read(at, start_);
        return static_cast<std::uint16_t>(low | m_.read(static_cast<std::uint8_t>(at + 1), start_) << 8);
    }
    // The sum wraps at 16 bits, and crossed compares the high bytes: $10f0 + $20 = $1110 crosses,
    // while $1000 + $20 = $1020 does not.
    static Operand indexed(std::uint16_t base, std::uint8_t index)
    {
        const auto address = static_cast<std::uint16_t>(base + index);
        return {address, ((address ^ base) & 0xff00) != 0};
    }

    // Fetches the operand bytes and moves PC past them. The 8-bit cast makes zero-page indexing
    // wrap in page zero ($f0 + X = $20 gives $10). Indirect,X indexes the pointer's address, and
    // indirect,Y indexes the pointer's value. if constexpr keeps only the mode's own branch in
    // each instance.
    template <Mode M>
    Operand operand()
    {
        if constexpr (M == Mode::immediate) return {m_.pc_++, false};
        if constexpr (M == Mode::zero_page) return {next_byte(), false};
        if constexpr (M == Mode::zero_page_x) return {static_cast<std::uint8_t>(next_byte() + m_.x_), false};
        if constexpr (M == Mode::zero_page_y) return {static_cast<std::uint8_t>(next_byte() + m_.y_), false};
        if constexpr (M == Mode::absolute) return {next_word(), false};
        if constexpr (M == Mode::absolute_x) return indexed(next_word(), m_.x_);
        if constexpr (M == Mode::absolute_y) return indexed(next_word(), m_.y_);
        if constexpr (M == Mode::indirect_x) return {zero_page_pointer(static_cast<std::uint8_t>(next_byte() + m_.x_)), false};
        if constexpr (M == Mode::indirect_y) return indexed(zero_page_pointer(next_byte()), m_.y_);
    }

    // A read instruction's operand, read in its last cycle.
    template <Mode M>
    std::uint8_t load()
    {
        // operand<M>() comes first so that crossed is known, and cycles_ is set before
        // last_cycle() uses it. LDA $80 starting at cycle 100 takes 3 cycles and reads at 102,
        // which is the cycle the timer sees.
        const Operand op = operand<M>();
        cycles_ = read_cycles(M) + (op.crossed ? 1 : 0);
        return m_.read(op.address, last_cycle());
    }

    template <Mode M>
    void store(std::uint8_t value)
    {
        const Operand op = operand<M>();
        // Crossed plays no part here. STA absolute starting at cycle 100 takes 4 cycles and writes
        // at 103, the cycle a WSYNC write records.
        cycles_ = write_cycles(M);
        m_.write(op.address, value, last_cycle());
    }

    // Read, write back unchanged, write the result: the 6502's order.
    template <Mode M, typename Change>
    void modify(Change change)
    {
        // INC $80 starting at cycle 100 takes 5 cycles: it reads at 102, writes the old value at
        // 103 and the new one at 104. Both writes go through Console::write, so a TIA register
        // sees both of them.
        const Operand op = operand<M>();
        cycles_ = write_cycles(M) + 2;
        const std::uint8_t value = m_.read(op.address, last_cycle() - 2);
        m_.write(op.address, value, last_cycle() - 1);
        m_.write(op.address, change(value), last_cycle());
    }

    // Flags
    void set(std::uint8_t flags, bool on)
    {
        // Sets or clears every bit of flags at once.
        m_.p_ = static_cast<std::uint8_t>(on ? (m_.p_ | flags) : (m_.p_ & ~flags));
    }
    bool is_set(std::uint8_t flags) const { return (m_.p_ & flags) != 0; }
    // Returns the value so that callers can set the flags and assign in one expression.
    std::uint8_t nz(std::uint8_t value)
    {
        set(flag::Z, value == 0);
        set(flag::N, (value & 0x80) != 0);
        return value;
    }
    // One-byte instructions with no operand access take 2 cycles.
    void implied() { cycles_ = 2; }
    void flag_op(std::uint8_t flags, bool on)
    {
        set(flags, on);
        implied();
    }
    // Sets N and Z from the value moved.
    void transfer(std::uint8_t& to, std::uint8_t value)
    {
        to = nz(value);
        implied();
    }

    // Arithmetic and logic
    void add(std::uint8_t value)
    {
        // A 9-bit sum whose bit 8 is the carry out. V is set when both inputs share a sign that
        // the sum lacks. A = $50 plus $50 with C clear gives $a0, with V set and C clear. A = $ff
        // plus $01 gives $100, so A = 0 with Z and C set and V clear.
        const unsigned sum = m_.a_ + value + (is_set(flag::C) ? 1u : 0u);
        set(flag::C, sum > 0xff);
        set(flag::V, ((m_.a_ ^ sum) & (value ^ sum) & 0x80) != 0);
        m_.a_ = nz(static_cast<std::uint8_t>(sum));
    }
    // An unsigned compare that leaves reg unchanged: reg $10 against $20 clears C and sets N from
    // the difference $f0.
    void compare(std::uint8_t reg, std::uint8_t value)
    {
        set(flag::C, reg >= value);
        nz(static_cast<std::uint8_t>(reg - value));
    }
    // N and V are cleared first so that the OR copies bits 7 and 6 of the memory value. Z comes
    // from A AND value, and A stays as it is.
    void bit(std::uint8_t value)
    {
        set(flag::Z, (m_.a_ & value) == 0);
        set(flag::N | flag::V, false);
        m_.p_ |= value & (flag::N | flag::V);
    }
    // The old bit 7 goes to C, and carry_in goes to bit 0.
    std::uint8_t shift_left(std::uint8_t value, bool carry_in)
    {
        set(flag::C, (value & 0x80) != 0);
        return nz(static_cast<std::uint8_t>(value << 1 | (carry_in ? 1 : 0)));
    }
    // The old bit 0 goes to C, and carry_in goes to bit 7.
    std::uint8_t shift_right(std::uint8_t value, bool carry_in)
    {
        set(flag::C, (value & 1) != 0);
        return nz(static_cast<std::uint8_t>(value >> 1 | (carry_in ? 0x80 : 0)));
    }
    std::uint8_t asl(std::uint8_t value) { return shift_left(value, false); }
    // is_set(flag::C) is evaluated as the argument, before shift_left overwrites C, so the old
    // carry is what rotates in.
    std::uint8_t rol(std::uint8_t value) { return shift_left(value, is_set(flag::C)); }
    std::uint8_t lsr(std::uint8_t value) { return shift_right(value, false); }
    std::uint8_t ror(std::uint8_t value) { return shift_right(value, is_set(flag::C)); }

    // The instructions by their addressing modes.
    template <Mode M> void lda() { m_.a_ = nz(load<M>()); }
    template <Mode M> void ldx() { m_.x_ = nz(load<M>()); }
    template <Mode M> void ldy() { m_.y_ = nz(load<M>()); }
    template <Mode M> void ora() { m_.a_ = nz(m_.a_ | load<M>()); }
    template <Mode M> void and_() { m_.a_ = nz(m_.a_ & load<M>()); }
    template <Mode M> void eor() { m_.a_ = nz(m_.a_ ^ load<M>()); }
    template <Mode M> void cmp() { compare(m_.a_, load<M>()); }
    template <Mode M> void cpx() { compare(m_.x_, load<M>()); }
    template <Mode M> void cpy() { compare(m_.y_, load<M>()); }
    template <Mode M> void bit() { bit(load<M>()); }
    // Decimal arithmetic isn't modelled: the player never sets D.
    template <Mode M> bool adc()
    {
        // Faults before load(), so a decimal-mode ADC makes no operand read.
        if (is_set(flag::D)) return decimal_fault();
        add(load<M>());
        return true;
    }
    // A - M - borrow is A + ~M + carry: the carry is the borrow's complement.
    template <Mode M> bool sbc()
    {
        if (is_set(flag::D)) return decimal_fault();
        // A = $05, M = $03, C set: $05 + $fc + 1 = $102, so A = $02 with C set (no borrow). With C
        // clear, A = $01.
        add(static_cast<std::uint8_t>(~load<M>()));
        return true;
    }
    // The lambdas capture this so that the helpers set the console's flags.
    template <Mode M> void asl() { modify<M>([this](std::uint8_t v) { return asl(v); }); }
    template <Mode M> void rol() { modify<M>([this](std::uint8_t v) { return rol(v); }); }
    template <Mode M> void lsr() { modify<M>([this](std::uint8_t v) { return lsr(v); }); }
    template <Mode M> void ror() { modify<M>([this](std::uint8_t v) { return ror(v); }); }
    template <Mode M> void inc() { modify<M>([this](std::uint8_t v) { return nz(static_cast<std::uint8_t>(v + 1)); }); }
    template <Mode M> void dec() { modify<M>([this](std::uint8_t v) { return nz(static_cast<std::uint8_t>(v - 1)); }); }
    // The shift arrives as a member pointer; A is its operand, and no bus access happens.
    void accumulator(std::uint8_t (Execution::*shift)(std::uint8_t))
    {
        m_.a_ = (this->*shift)(m_.a_);
        implied();
    }
    // Wraps at 8 bits: X = $00 stepped by -1 becomes $ff with N set.
    void step_register(std::uint8_t& reg, int by)
    {
        reg = nz(static_cast<std::uint8_t>(reg + by));
        implied();
    }

    // Control flow
    void branch(bool taken);
    void jmp_absolute();
    void jmp_indirect();
    void jsr();
    void rts();
    void rti();
    void brk();

    // The stack: page 1, which the 2600's decoding maps onto RAM from $0180
    // (and onto the TIA below).
    void push(std::uint8_t value, std::uint64_t at) { m_.write(static_cast<std::uint16_t>(0x100 | m_.s_--), value, at); }
    // Increments S before reading. Timing the read at start_ is enough because the stack page
    // decodes only to RAM or the TIA, never to the timer.
    std::uint8_t pull() { return m_.read(static_cast<std::uint16_t>(0x100 | ++m_.s_), start_); }
    void pha();
    void php();
    void pla();
    void plp();
    // B and bit 5 exist only on the stack.
    void set_p_from_stack(std::uint8_t value) { m_.p_ = static_cast<std::uint8_t>((value & ~flag::B) | flag::U); }

    // Both go through fault(), which restores PC and records the message.
    bool decimal_fault() { return fault("decimal-mode ADC/SBC"); }
    bool unknown_opcode() { return fault("unknown opcode"); }
    bool fault(const char* what);

    // The console whose registers, RAM and cycle-stamped bus this instruction works on.
    Console& m_;
    const std::uint64_t start_;
    const std::uint16_t opcode_at_;
    int cycles_ = 0;
};

// The offset is signed and counts from the address after the branch's two bytes. A branch takes 2
// cycles when not taken, 3 when taken within the page, and 4 when taken into another page. A
// branch at $f0fd with offset $05 goes from $f0ff to $f104, which is another page, so it takes 4
// cycles.
inline void Execution::branch(bool taken)
{
    const auto offset = static_cast<std::int8_t>(next_byte());
    cycles_ = 2;
    if (!taken) return;
    const auto target = static_cast<std::uint16_t>(m_.pc_ + offset);
    cycles_ += ((target ^ m_.pc_) & 0xff00) != 0 ? 2 : 1;
    m_.pc_ = target;
}

inline void Execution::jmp_absolute()
{
    m_.pc_ = next_word();
    cycles_ = 3;
}

// The pointer's high byte comes from the same page as its low byte: the
// 6502 doesn't carry into the pointer's high byte.
inline void Execution::jmp_indirect()
{
    // Pointer $f1ff: the low byte comes from $f1ff and the high byte from $f100, not from $f200.
    const std::uint16_t pointer = next_word();
    const std::uint8_t low = m_.read(pointer, start_);
    const auto high_at = static_cast<std::uint16_t>((pointer & 0xff00) | ((pointer + 1) & 0xff));
    m_.pc_ = static_cast<std::uint16_t>(low | m_.read(high_at, start_) << 8);
    cycles_ = 5;
}

// Pushes the address of its own last byte (PCH in cycle 4, PCL in cycle 5),
// then fetches the target's high byte.
inline void Execution::jsr()
{
    // After the low byte, pc_ points at the high byte, and that address is pushed before the byte
    // is read. JSR at $f000 pushes $f0 and then $02, and rts() returns to $f002 + 1 = $f003.
    const std::uint8_t low = next_byte();
    push(static_cast<std::uint8_t>(m_.pc_ >> 8), start_ + 3);
    push(static_cast<std::uint8_t>(m_.pc_), start_ + 4);
    m_.pc_ = static_cast<std::uint16_t>(low | m_.read(m_.pc_, start_) << 8);
    cycles_ = 6;
}

inline void Execution::rts()
{
    // The low byte is pulled first, because jsr() pushed it last; the +1 wraps at 16 bits.
    const std::uint8_t low = pull();
    m_.pc_ = static_cast<std::uint16_t>((low | pull() << 8) + 1);
    cycles_ = 6;
}

inline void Execution::rti()
{
    // P comes off first, then PC with no +1, because brk() pushed the address that follows its
    // padding byte.
    set_p_from_stack(pull());
    const std::uint8_t low = pull();
    m_.pc_ = static_cast<std::uint16_t>(low | pull() << 8);
    cycles_ = 6;
}

// Skips a padding byte, pushes PC and P (with B) in cycles 3-5, and goes on
// at the IRQ/BRK vector with interrupts off.
inline void Execution::brk()
{
    // The pushed PC is therefore the opcode's address plus 2.
    next_byte();
    push(static_cast<std::uint8_t>(m_.pc_ >> 8), start_ + 2);
    push(static_cast<std::uint8_t>(m_.pc_), start_ + 3);
    push(m_.p_ | flag::B | flag::U, start_ + 4);
    set(flag::I, true);
    // The vector is read through cartridge decoding, at image offsets $ffe and $fff.
    m_.pc_ = static_cast<std::uint16_t>(m_.read(0xfffe, start_) | m_.read(0xffff, start_) << 8);
    cycles_ = 7;
}

inline void Execution::pha()
{
    // The push happens in the instruction's third cycle, start_ + 2.
    push(m_.a_, start_ + 2);
    cycles_ = 3;
}

inline void Execution::php()
{
    // B and U are set only in the pushed copy; p_ itself does not change.
    push(m_.p_ | flag::B | flag::U, start_ + 2);
    cycles_ = 3;
}

inline void Execution::pla()
{
    // Sets N and Z from the pulled byte; plp instead loads every flag from the stack.
    m_.a_ = nz(pull());
    cycles_ = 4;
}

inline void Execution::plp()
{
    set_p_from_stack(pull());
    cycles_ = 4;
}

inline bool Execution::fault(const char* what)
{
    // PC goes back to the opcode, so pc() names the faulting instruction. Console::step then
    // returns false without adding any cycles.
    m_.pc_ = opcode_at_;
    char text[64];
    // The opcode byte is read again at opcode_at_ for the message.
    std::snprintf(text, sizeof text, "%s $%02x at $%04x", what, m_.read(opcode_at_, start_), opcode_at_);
    m_.fault_ = text;
    return false;
}

// The documented opcodes; every other one faults.
inline bool Execution::run()
{
    using enum Mode;
    // A short name for the console's registers in the cases below.
    auto& c = m_;
    // The opcode fetch, which moves PC on to the operand bytes.
    switch (next_byte()) {
    // Loads and stores
    case 0xa9: lda<immediate>(); break;
    case 0xa5: lda<zero_page>(); break;
    case 0xb5: lda<zero_page_x>(); break;
    case 0xad: lda<absolute>(); break;
    case 0xbd: lda<absolute_x>(); break;
    case 0xb9: lda<absolute_y>(); break;
    case 0xa1: lda<indirect_x>(); break;
    case 0xb1: lda<indirect_y>(); break;
    case 0xa2: ldx<immediate>(); break;
    case 0xa6: ldx<zero_page>(); break;
    case 0xb6: ldx<zero_page_y>(); break;
    case 0xae: ldx<absolute>(); break;
    case 0xbe: ldx<absolute_y>(); break;
    case 0xa0: ldy<immediate>(); break;
    case 0xa4: ldy<zero_page>(); break;
    case 0xb4: ldy<zero_page_x>(); break;
    case 0xac: ldy<absolute>(); break;
    case 0xbc: ldy<absolute_x>(); break;
    case 0x85: store<zero_page>(c.a_); break;
    case 0x95: store<zero_page_x>(c.a_); break;
    case 0x8d: store<absolute>(c.a_); break;
    case 0x9d: store<absolute_x>(c.a_); break;
    case 0x99: store<absolute_y>(c.a_); break;
    case 0x81: store<indirect_x>(c.a_); break;
    case 0x91: store<indirect_y>(c.a_); break;
    case 0x86: store<zero_page>(c.x_); break;
    case 0x96: store<zero_page_y>(c.x_); break;
    case 0x8e: store<absolute>(c.x_); break;
    case 0x84: store<zero_page>(c.y_); break;
    case 0x94: store<zero_page_x>(c.y_); break;
    case 0x8c: store<absolute>(c.y_); break;
    // Transfers, register steps and flags
    case 0xaa: transfer(c.x_, c.a_); break;
    case 0xa8: transfer(c.y_, c.a_); break;
    case 0x8a: transfer(c.a_, c.x_); break;
    case 0x98: transfer(c.a_, c.y_); break;
    case 0xba: transfer(c.x_, c.s_); break;
    case 0x9a: c.s_ = c.x_; implied(); break;  // the one transfer that leaves N and Z
    case 0xe8: step_register(c.x_, 1); break;
    case 0xc8: step_register(c.y_, 1); break;
    case 0xca: step_register(c.x_, -1); break;
    case 0x88: step_register(c.y_, -1); break;
    case 0x18: flag_op(flag::C, false); break;
    case 0x38: flag_op(flag::C, true); break;
    case 0x58: flag_op(flag::I, false); break;
    case 0x78: flag_op(flag::I, true); break;
    case 0xd8: flag_op(flag::D, false); break;
    case 0xf8: flag_op(flag::D, true); break;
    case 0xb8: flag_op(flag::V, false); break;
    case 0xea: implied(); break;
    // Arithmetic and logic
    case 0x69: return adc<immediate>();
    case 0x65: return adc<zero_page>();
    case 0x75: return adc<zero_page_x>();
    case 0x6d: return adc<absolute>();
    case 0x7d: return adc<absolute_x>();
    case 0x79: return adc<absolute_y>();
    case 0x61: return adc<indirect_x>();
    case 0x71: return adc<indirect_y>();
    case 0xe9: return sbc<immediate>();
    case 0xe5: return sbc<zero_page>();
    case 0xf5: return sbc<zero_page_x>();
    case 0xed: return sbc<absolute>();
    case 0xfd: return sbc<absolute_x>();
    case 0xf9: return sbc<absolute_y>();
    case 0xe1: return sbc<indirect_x>();
    case 0xf1: return sbc<indirect_y>();
    case 0x09: ora<immediate>(); break;
    case 0x05: ora<zero_page>(); break;
    case 0x15: ora<zero_page_x>(); break;
    case 0x0d: ora<absolute>(); break;
    case 0x1d: ora<absolute_x>(); break;
    case 0x19: ora<absolute_y>(); break;
    case 0x01: ora<indirect_x>(); break;
    case 0x11: ora<indirect_y>(); break;
    case 0x29: and_<immediate>(); break;
    case 0x25: and_<zero_page>(); break;
    case 0x35: and_<zero_page_x>(); break;
    case 0x2d: and_<absolute>(); break;
    case 0x3d: and_<absolute_x>(); break;
    case 0x39: and_<absolute_y>(); break;
    case 0x21: and_<indirect_x>(); break;
    case 0x31: and_<indirect_y>(); break;
    case 0x49: eor<immediate>(); break;
    case 0x45: eor<zero_page>(); break;
    case 0x55: eor<zero_page_x>(); break;
    case 0x4d: eor<absolute>(); break;
    case 0x5d: eor<absolute_x>(); break;
    case 0x59: eor<absolute_y>(); break;
    case 0x41: eor<indirect_x>(); break;
    case 0x51: eor<indirect_y>(); break;
    case 0xc9: cmp<immediate>(); break;
    case 0xc5: cmp<zero_page>(); break;
    case 0xd5: cmp<zero_page_x>(); break;
    case 0xcd: cmp<absolute>(); break;
    case 0xdd: cmp<absolute_x>(); break;
    case 0xd9: cmp<absolute_y>(); break;
    case 0xc1: cmp<indirect_x>(); break;
    case 0xd1: cmp<indirect_y>(); break;
    case 0xe0: cpx<immediate>(); break;
    case 0xe4: cpx<zero_page>(); break;
    case 0xec: cpx<absolute>(); break;
    case 0xc0: cpy<immediate>(); break;
    case 0xc4: cpy<zero_page>(); break;
    case 0xcc: cpy<absolute>(); break;
    case 0x24: bit<zero_page>(); break;
    case 0x2c: bit<absolute>(); break;
    // Shifts, rotations, increments: the accumulator or memory
    case 0x0a: accumulator(&Execution::asl); break;
    case 0x06: asl<zero_page>(); break;
    case 0x16: asl<zero_page_x>(); break;
    case 0x0e: asl<absolute>(); break;
    case 0x1e: asl<absolute_x>(); break;
    case 0x4a: accumulator(&Execution::lsr); break;
    case 0x46: lsr<zero_page>(); break;
    case 0x56: lsr<zero_page_x>(); break;
    case 0x4e: lsr<absolute>(); break;
    case 0x5e: lsr<absolute_x>(); break;
    case 0x2a: accumulator(&Execution::rol); break;
    case 0x26: rol<zero_page>(); break;
    case 0x36: rol<zero_page_x>(); break;
    case 0x2e: rol<absolute>(); break;
    case 0x3e: rol<absolute_x>(); break;
    case 0x6a: accumulator(&Execution::ror); break;
    case 0x66: ror<zero_page>(); break;
    case 0x76: ror<zero_page_x>(); break;
    case 0x6e: ror<absolute>(); break;
    case 0x7e: ror<absolute_x>(); break;
    case 0xe6: inc<zero_page>(); break;
    case 0xf6: inc<zero_page_x>(); break;
    case 0xee: inc<absolute>(); break;
    case 0xfe: inc<absolute_x>(); break;
    case 0xc6: dec<zero_page>(); break;
    case 0xd6: dec<zero_page_x>(); break;
    case 0xce: dec<absolute>(); break;
    case 0xde: dec<absolute_x>(); break;
    // Control flow and the stack
    case 0x10: branch(!is_set(flag::N)); break;
    case 0x30: branch(is_set(flag::N)); break;
    case 0x50: branch(!is_set(flag::V)); break;
    case 0x70: branch(is_set(flag::V)); break;
    case 0x90: branch(!is_set(flag::C)); break;
    case 0xb0: branch(is_set(flag::C)); break;
    case 0xd0: branch(!is_set(flag::Z)); break;
    case 0xf0: branch(is_set(flag::Z)); break;
    case 0x4c: jmp_absolute(); break;
    case 0x6c: jmp_indirect(); break;
    case 0x20: jsr(); break;
    case 0x60: rts(); break;
    case 0x40: rti(); break;
    case 0x00: brk(); break;
    case 0x48: pha(); break;
    case 0x08: php(); break;
    case 0x68: pla(); break;
    case 0x28: plp(); break;
    // This covers the undocumented opcodes. PC goes back to the opcode, and every later
    // Console::step returns false.
    default: return unknown_opcode();
    }
    return true;
}

}  // namespace varnel::console
