// Compiles the suite's one precompiled header for libraries; nothing else.
