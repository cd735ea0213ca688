/*
 * Builds the module record at construction and passes it to clistFree at destruction.
 */
#include "comms/ModuleHolder.h"

#include "comms/Clist.h"

ModuleHolder::ModuleHolder(StreamModule* (*builder)()) : module_(builder()) {}

ModuleHolder::~ModuleHolder() {
    clistFree(module_);
}
