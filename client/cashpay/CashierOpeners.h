/*
 * Declares the call that enters the cashier windows' openers.
 */
#pragma once

void RegisterCashierOpeners();
