#pragma once
// The second error tier. Bad data and caller mistakes log one line and carry on with a
// usable value (eng::Log::Error). A broken invariant, where going on would read past an
// end or through nothing, asserts instead:
//
//     SF_ASSERT(it != children.end(), "a child is missing from its parent's list");
//
// A failed assertion calls the assert handler with the condition, the message and where;
// the default one logs an error line and aborts. An app may install its own (to record a
// crash report, or to break into a debugger); a handler that returns still aborts, since
// the code after the assertion cannot run. Assertions stay on in every build.
namespace eng {

using AssertHandler = void (*)(const char* condition, const char* message, const char* file, int line);

// Installs `handler` (null: the default) and returns the one it replaces.
AssertHandler SetAssertHandler(AssertHandler handler);

[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file, int line);

}  // namespace eng

#define SF_ASSERT(condition, message)                                              \
    do {                                                                           \
        if (!(condition)) [[unlikely]]                                             \
            ::eng::AssertFailed(#condition, (message), __FILE__, __LINE__);       \
    } while (false)
