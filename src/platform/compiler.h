// Compiler attributes, spelt once for GCC and Clang; other compilers get plain code.
#pragma once

#if defined(__GNUC__)
#define OT2_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#define OT2_ALWAYS_INLINE                __attribute__((always_inline)) inline
// The function is compiled for that instruction set; callers check the processor first.
#define OT2_TARGET(isa) __attribute__((target(isa)))
// A vector of `bytes` bytes of the element type, with element-wise operators.
#define OT2_VECTOR_SIZE(bytes) __attribute__((vector_size(bytes)))
#else
#define OT2_PRINTF(fmt_index, first_arg)
#define OT2_ALWAYS_INLINE inline
#define OT2_TARGET(isa)
#define OT2_VECTOR_SIZE(bytes)
#endif
