// The product mark and the lockup of mark, name and "Beta" badge.
import styles from './Brand.module.css';

export function ProductMark({ size }: { size: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" aria-hidden="true" style={{ flex: 'none' }}>
      <rect width="24" height="24" rx="6" fill="#FC4C02" />
      <g transform="translate(3.6 3.6) scale(0.7)">
        <path
          fill="#fff"
          d="M12 2c1 3.5-1.2 5.3-2.6 7C8 10.7 7 12.3 7 14.5A5 5 0 0 0 12 20a5 5 0 0 0 5-5.2c0-2.2-1.1-3.8-2.2-5 .1 1.6-.4 2.9-1.6 3.5.4-3.7-.2-7.4-1.2-11.3z"
        />
      </g>
    </svg>
  );
}

export function BrandLockup({ collapsed = false }: { collapsed?: boolean }) {
  return (
    <div role="img" aria-label="Tavelrune" className={`${styles.lockup}${collapsed ? ` ${styles.collapsed}` : ''}`}>
      <ProductMark size={41} />
      {!collapsed && (
        <>
          <span className={styles.name}>Tavelrune</span>
          <span className={styles.badge}>Beta</span>
        </>
      )}
    </div>
  );
}
