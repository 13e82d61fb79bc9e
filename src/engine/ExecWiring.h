#pragma once
// Connects the executor to the page readers and to the queue: the program
// calls InstallExecServices once at start, before the workers run.

// Plugs the item, bid-history, seller-account, shipping, exchange-rate and
// official-time readers into the executor's services, the item-page readers
// into the bid pages' fallbacks, the sign-in mark into the program's queue,
// and the computer clock's setter (which sets nothing until the program chose
// the system's time service, UseSystemClockService).
// Replaces whatever was plugged in before.
void InstallExecServices();
// Takes every reader out again (the executor then reports 201 for them).
void RemoveExecServices();
