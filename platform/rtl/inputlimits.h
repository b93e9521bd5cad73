#pragma once
// Bounds on what a deck, an expression or the data they read may ask of the
// process. The walks after the reader, the interpreter and the evaluator
// descend by recursion on the one main thread (8 MB of stack); without a bound
// a deck nested some ten thousand levels deep overflows the stack and takes
// the editor down with the user's other documents. Each bound lies far above
// what a written deck uses (a few dozen levels, a few hundred list elements)
// and low enough that all of them reached inside one another, with event
// blocks in between, stay well inside the stack: measured in a release
// build, the two depth bounds reached together take about 1.3 MB, a sixth of
// the stack, which leaves room for the larger frames of a debug or sanitizer
// build.
namespace limits {

// Elements inside one another in a deck (the root counts one). The reader
// itself does not recurse; the walks after it (source lines, card
// registration) do, at about 0.1 KB a level.
inline constexpr int kMarkupDepth = 5000;

// Statements running inside one another in one run, event blocks included:
// about 0.6 KB of stack a level.
inline constexpr int kStatementDepth = 500;

// Operands inside one another in one expression (parentheses, function
// arguments, indexes, list elements, NOT): 0.8 to 1.4 KB a level.
inline constexpr int kExpressionDepth = 500;

// Elements of an array made from a range literal [low..high]: 32 MB at the
// bound; beyond it the array is refused before anything is allocated.
inline constexpr int kRangeElements = 1000000;

} // namespace limits
