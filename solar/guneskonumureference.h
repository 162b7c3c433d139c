#pragma once

#include "solar/guneskonumu.h"

// The calculation written out step by step, one trigonometric call per use,
// with the same rules where a formula has no value. It is what guneskonumu
// must agree with to the shown digit; the tests and the benchmark compare them.
gunessonucu guneskonumuReference(const gunesgirdisi& girdi);
