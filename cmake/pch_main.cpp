// Compiles the suite's one precompiled header for programs; nothing else.
