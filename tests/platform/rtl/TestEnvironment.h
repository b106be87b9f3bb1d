#pragma once
// Sets (or, with no value, removes) an environment variable for the lifetime of the object and
// puts back what was there.

#include <cstdlib>
#include <optional>
#include <string>

class TestEnvironmentVariable {
public:
    TestEnvironmentVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()); old != nullptr) {
            saved_ = old;
        }
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ~TestEnvironmentVariable()
    {
        if (saved_) {
            ::setenv(name_.c_str(), saved_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    TestEnvironmentVariable(const TestEnvironmentVariable&) = delete;
    TestEnvironmentVariable& operator=(const TestEnvironmentVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};
