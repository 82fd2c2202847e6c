/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_SUPABASE_URL?: string;
  readonly VITE_SUPABASE_KEY?: string;
  readonly VITE_SITE_ADDRESS?: string;
  readonly VITE_PLATFORM_ADDRESS?: string;
  readonly VITE_ADMIN_EMAILS?: string;
}
