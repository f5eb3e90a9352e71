// The tests gen writes: test t, from first_test to last_test, has the input
// file .t.in and the answer file .t.out in the working directory.
#pragma once

constexpr int first_test = 36;
constexpr int last_test = 40;
