// Compiles the precompiled header of the test programs; nothing else.
