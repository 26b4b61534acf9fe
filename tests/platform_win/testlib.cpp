// A library for the LoadLibrary tests.
extern "C" int nk_answer() { return 42; }
