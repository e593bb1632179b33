#pragma once

#include <utility>

// Runs a step at the end of a scope, however the scope is left.
template <typename F> class Finally
{
public:
    explicit Finally(F f) : f_(std::move(f)) {}
    ~Finally() { f_(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    F f_;
};
