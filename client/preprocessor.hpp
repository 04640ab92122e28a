#pragma once
// Small helpers for the X-macro tables whose rows carry parameter lists in parentheses.

// (a, b) -> a, b
#define TAVORIN_PP_STRIP(...) __VA_ARGS__
#define TAVORIN_PP_EXPAND(...) __VA_ARGS__
// ((x, y), a, b) -> (x, y, a, b); ((x, y)) -> (x, y)
#define TAVORIN_PP_PREPEND_(first, ...) (TAVORIN_PP_STRIP first __VA_OPT__(, ) __VA_ARGS__)
#define TAVORIN_PP_PREPEND(first, ...) TAVORIN_PP_EXPAND(TAVORIN_PP_PREPEND_(first, __VA_ARGS__))
// ((x), a, b) -> (a, b, x); ((x)) -> (x)
#define TAVORIN_PP_APPEND_(last, ...) (__VA_ARGS__ __VA_OPT__(, ) TAVORIN_PP_STRIP last)
#define TAVORIN_PP_APPEND(last, ...) TAVORIN_PP_EXPAND(TAVORIN_PP_APPEND_(last, __VA_ARGS__))
