// Start-up registration of the server model: every entity class with the
// object mapping and both service contracts with the service model. Runs
// once, whatever the number of calls and threads.
#pragma once

void RegisterDravoModel();
