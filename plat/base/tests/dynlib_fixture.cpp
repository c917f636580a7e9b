extern "C" int brv_fixture_answer(int x) { return x * 2 + 1; }
