// The serial driver on a Line: 1024-byte receive ring, XON/XOFF in the driver, send budget, carrier.
#pragma once

#include <cstdint>
#include <memory>

class Line;

void SerialOpen(int port);
void SerialSetParams(int32_t rate, int data_bits, int parity, int stop_bits);
void SerialSetFifo(int trigger_level);
void SerialClose();
void SerialSendByte(uint8_t b);
bool SerialCharReady();
uint8_t SerialReadByte();
bool CarrierDetected();

bool SerialIsOpen();
// Moves what the line has received into the ring (called whenever the door polls or waits).
void SerialPoll();
// Sends what has been gathered since the last flush.
void SerialFlush();
// The open line, for waiting on it (null when closed).
Line* SerialLine();
// Drops all driver state (tests).
void SerialReset();
