// The requests of the screens before sign-in. Each answers the backend's data or rejects with its error.
import { apiClient } from '../core/apiClient';
import { apiPath } from '../core/apiPath';
import type { AuthAnswer } from '../core/records';

export async function login(email: string, password: string): Promise<AuthAnswer> {
  return (await apiClient.post<AuthAnswer>(apiPath`/auth/login`, { email, password })).data;
}

export async function register(username: string, email: string, password: string): Promise<AuthAnswer> {
  return (await apiClient.post<AuthAnswer>(apiPath`/auth/register`, { username, email, password })).data;
}

export async function requestPasswordReset(email: string): Promise<void> {
  await apiClient.post(apiPath`/auth/forgot-password`, { email });
}

export async function resetPassword(token: string, password: string): Promise<void> {
  await apiClient.post(apiPath`/auth/reset-password`, { token, password });
}

export async function confirmEmail(token: string): Promise<void> {
  await apiClient.post(apiPath`/auth/confirm-email`, { token });
}
