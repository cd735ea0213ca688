/*
 * Stores a name and ignores messages until a derived class overrides service.
 */
#include "framework/Process.h"

Process::Process(const char* name) : name_(name ? name : "") {}

Process::~Process() = default;

void Process::service(Message*) {}
