// Carries the test programs' precompiled header (test_pch.h).
int main() { return 0; }
