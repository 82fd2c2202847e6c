#pragma once
// Changing the process environment, for tests that point the code under test at a fake service, a
// scratch folder or a virtual display.
//
// setenv and unsetenv may race with getenv on any other thread (glibc does not lock the reader), so a
// test changes a variable only on the thread that runs the test, while no thread that reads it runs:
// before it starts the code under test and after that code's threads have been joined. These two
// calls are the only places the tests change the environment.
#include <stdlib.h>

namespace selv_test {

inline void set_env(const char* name, const char* value) {
  ::setenv(name, value, 1);  // NOLINT(concurrency-mt-unsafe): only on the test's thread, see above
}

inline void unset_env(const char* name) {
  ::unsetenv(name);  // NOLINT(concurrency-mt-unsafe): only on the test's thread, see above
}

// Unsets a variable when it goes. As a fixture's first member it goes after every other member, so
// after the threads they own have been joined; a destructor body would run before that.
class UnsetAtEnd {
 public:
  explicit UnsetAtEnd(const char* name) : m_name(name) {}
  ~UnsetAtEnd() { unset_env(m_name); }
  UnsetAtEnd(const UnsetAtEnd&) = delete;
  UnsetAtEnd& operator=(const UnsetAtEnd&) = delete;

 private:
  const char* m_name;
};

}  // namespace selv_test
