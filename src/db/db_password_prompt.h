#pragma once
// The password of a connection asked for on the terminal, and the wiping of a password once
// it has been used.

#include <string>

// Reads a password from the terminal without echo, after the prompt "Enter password: ". A
// signal that ends the process at the prompt (Ctrl-C, Ctrl-\, SIGHUP, SIGTERM) first turns
// echo back on. The bytes read are held in the returned string alone, which has room for the
// longest password from the start and so never leaves a copy behind: wiping it wipes them
// all. Throws std::runtime_error when there is no terminal or the password is longer than 4095
// bytes.
std::string ask_password_on_terminal();

// Overwrites every byte of `secret` (the compiler may not leave it out) and empties it.
void wipe_password(std::string& secret);
