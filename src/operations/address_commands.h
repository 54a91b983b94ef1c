#pragma once
struct Context;

// "执行": writes the new address (txtSetID(1)) into register 0x0B00 of the
// device at the present address (txtSetID(0)).
void AddressChange(Context& c);
// "读地址": reads one register of the device at the configuration address, so
// that the reply carries the device's own address in its first byte.
void AddressRead(Context& c);
