// Exported with C linkage, so the symbol keeps an unmangled name; it always returns 0.
extern "C" int EntryPointFunc() { return 0; }
