#pragma once
struct Context;

// "设置" of parameter row 0-5: writes the row's value box (txtValue(row + 2))
// to register 0x0A00 + 2 * row of the device at the configuration address.
void ParameterWrite(Context& c, int row);
