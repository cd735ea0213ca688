#pragma once

class Router;

// One delivery step: poll the router, take one message, route it, trace it,
// hand it to the receiver's service and delete it. A message without a
// receiver is deleted unserviced. Nothing happens for a null router.
void dispatchOne(Router* router);
