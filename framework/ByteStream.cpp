/*
 * Gives the abstract stream's virtual destructor its one out-of-line definition.
 */
#include "framework/ByteStream.h"

ByteStream::~ByteStream() = default;
