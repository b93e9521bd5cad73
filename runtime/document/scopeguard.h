#pragma once
// A cleanup that runs when its scope ends, on the normal way out and while
// an error unwinds through it. On the normal way a failing cleanup raises
// like any statement; while an error unwinds, a failing cleanup is dropped,
// so that the error already on its way out is the one reported.
#include <exception>
#include <utility>

template <class F>
class Finally {
public:
    explicit Finally(F f) : f_(std::move(f)), unwinding_(std::uncaught_exceptions()) {}
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;
    ~Finally() noexcept(false) {
        if (std::uncaught_exceptions() > unwinding_) {
            try {
                f_();
            } catch (...) {
            }
        } else {
            f_();
        }
    }

private:
    F f_;
    int unwinding_;
};
