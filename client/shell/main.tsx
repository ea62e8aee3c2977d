import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router';
import '../assets/base.css';
import '../assets/accessibility.css';
import '../shop/cosmetics.css';
import { startUnreadTracking } from '../core/unreadStore';
import { AppRoutes } from './AppRoutes';
import { UpdateBanner } from './UpdateBanner';

const container = document.getElementById('root');
if (!container) throw new Error('index.html has no #root element');

startUnreadTracking();

createRoot(container).render(
  <StrictMode>
    <BrowserRouter>
      <UpdateBanner />
      <AppRoutes />
    </BrowserRouter>
  </StrictMode>,
);
