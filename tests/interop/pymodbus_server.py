#!/usr/bin/python3
"""A Modbus RTU server from pymodbus, holding the sensor's default registers,
behind a pseudo-terminal. pymodbus opens one end of a relayed pair of
pseudo-terminals; the first line printed is the device for the tool."""
import os
import select
import sys
import threading
import tty

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartSerialServer
from pymodbus.transaction import ModbusRtuFramer

# CO2 400 ppm, DA 0, scaling 10000, offset -100, range 2000, alarm 1000, DA max 0, DA min 0.
REGISTERS = [400, 0, 10000, 0xFF9C, 2000, 1000, 0, 0]


def pty_pair():
    master, slave = os.openpty()
    tty.setraw(slave)
    return master, slave, os.ttyname(slave)


def relay(a, b):
    while True:
        ready, _, _ = select.select([a, b], [], [])
        for src in ready:
            try:
                data = os.read(src, 4096)
            except OSError:
                data = b""
            if data:
                os.write(b if src == a else a, data)


def main():
    server_master, server_slave, server_path = pty_pair()
    tool_master, tool_slave, tool_path = pty_pair()
    threading.Thread(target=relay, args=(server_master, tool_master), daemon=True).start()
    print(tool_path, flush=True)
    store = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, REGISTERS), zero_mode=True)
    context = ModbusServerContext(slaves={1: store}, single=False)
    StartSerialServer(context=context, framer=ModbusRtuFramer, port=server_path, baudrate=9600,
                      bytesize=8, parity="N", stopbits=1, timeout=0.005)
    # both slave fds stay open for the life of the process
    del server_slave, tool_slave


if __name__ == "__main__":
    sys.exit(main())
